/*
 * Turns a request into a call on the HTTP client, adding the base URL, the limits of its kind, the
 * time-outs, the cancel check and the progress reports. Fetch and FetchString do all of this
 * themselves, while Stream passes on the address and control it is given, so its caller prepares
 * both. Settings are read anew for each request, so a change applies from the next one.
 */
#include "controller/server.h"

#include "controller/view.h"
#include "settings/vdsetup.h"
#include "songs/vddata.h"
#include "util/strutil.h"

namespace vdp {

namespace {

// Missing, zero and negative values give the fallback. The seconds are widened before multiplying:
// 3,000,000 s is 3,000,000,000 ms, more than 32 bits can hold.
int64_t SettingMs(const TVdSetup& setup, const char* name, int64_t fallback) {
    const int32_t seconds = setup.IVal(name, 0);
    return seconds > 0 ? int64_t{seconds} * 1000 : fallback;
}

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t Minute = 60 * 1000;

struct TLimits {
    int64_t MaxBodyBytes;
    int64_t TotalTimeoutMs;
};

// tkProgram leaves the switch for the last return, so a value outside the enum also gets limits.
TLimits LimitsOf(TTransferKind kind) {
    switch (kind) {
    case tkSongData:
        return {10 * UpdatePageBytes, 2 * Minute};
    case tkAnswer:
        return {1 * MiB, Minute / 2};
    case tkRecording:
        return {512 * MiB, 60 * Minute};
    case tkProgram:
        break;
    }
    return {256 * MiB, 30 * Minute};
}

} // namespace

TServer::TServer(const TVdSetup& setup, TVdView& view, THttpClient& http, TPlatform& platform,
                 std::string updateServer, std::function<bool()> cancelled)
    : FSetup(setup), FView(view), FHttp(http), FPlatform(platform), FUpdateServer(std::move(updateServer)),
      FCancelled(std::move(cancelled)) {}

std::string TServer::BaseURL() const {
    return FSetup.APIURL(UseTestServer, FUpdateServer);
}

// "/?op=get_ver" gets the base URL in front; an address from a server answer that begins with
// "http" stays as it is.
std::string TServer::AbsoluteURL(const std::string& url) const {
    return StartsWith(url, "http") ? url : BaseURL() + url;
}

TTransferControl TServer::Control(TTransferKind kind) const {
    TTransferControl control;
    const TLimits limits = LimitsOf(kind);
    control.Options.MaxBodyBytes = limits.MaxBodyBytes;
    control.Options.TotalTimeoutMs = limits.TotalTimeoutMs;
    // The control's own default is the fallback, so an unset time-out keeps it.
    control.Options.ConnectTimeoutMs = SettingMs(FSetup, "connect_timeout", control.Options.ConnectTimeoutMs);
    control.Options.StallTimeoutMs = SettingMs(FSetup, "stall_timeout", control.Options.StallTimeoutMs);
    control.Cancelled = FCancelled;
    control.Events = &FPlatform;
    // The callback captures the view's pointer, not this object, so a copied control depends only
    // on the view staying alive.
    TVdView* view = &FView;
    control.Progress = [view](int64_t done, int64_t total, const std::string& what) {
        // A negative `done` marks the end of the transfer, and `what` is then all that is passed
        // on.
        if (done < 0)
            view->TransferEnded(what);
        else
            view->TransferProgress(done, total, what);
    };
    return control;
}

std::unique_ptr<TMemoryStream> TServer::Fetch(const std::string& url, bool& failed, TTransferKind kind,
                                              int* status) const {
    return FetchURL(FHttp, AbsoluteURL(url), failed, Control(kind), status);
}

std::string TServer::FetchString(const std::string& url, bool& failed, TTransferKind kind) const {
    return FetchURLAsString(FHttp, AbsoluteURL(url), failed, Control(kind));
}

int TServer::Stream(const std::string& url, TStream& out, const TTransferControl& control) const {
    return FHttp.Stream(url, out, control);
}

} // namespace vdp
