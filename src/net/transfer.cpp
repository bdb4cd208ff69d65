// The calling thread's side of a transfer: starts the worker, keeps the window's events running
// until it ends, and passes throttled progress on to the caller; TCurlHttpClient over it.

#include "net/curlget.h"

#include "platform/delay.h"
#include "platform/platform.h"

#include <chrono>

namespace vdp {

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

// Tells the caller how far the transfer got, at most every ProgressInterval.
class TProgressReporter {
public:
    TProgressReporter(const std::string& url, const TTransferControl& control)
        : FUrl(url), FControl(control) {}

    void Tick(const TGetJob& job, bool final) {
        const int64_t done = job.Done;
        if (done == FLastDone) return;
        const auto now = TClock::now();
        if (!final && now - FLastTime < ProgressInterval) return;
        FLastDone = done;
        FLastTime = now;
        if (FControl.Progress) FControl.Progress(done, job.Total, FUrl);
    }

    void Ended() {
        if (FControl.Progress) FControl.Progress(-1, -1, FUrl);
    }

private:
    std::string FUrl;
    const TTransferControl& FControl;
    int64_t FLastDone = 0;
    TClock::time_point FLastTime{};
};

// Runs `job` on a worker thread while this thread processes events.
int RunTransfer(TGetJob& job, const TTransferControl& control) {
    job.Options = control.Options;
    int result = HttpClientError;
    TProgressReporter progress(job.Url, control);
    THeadlessPlatform quiet; // nothing posted to it: its event rounds are empty
    RunBesideEvents(
        control.Events ? *control.Events : quiet, [&job, &result] { result = CurlGet(job); },
        [&job, &control, &progress] {
            if (control.Cancelled && control.Cancelled()) job.Abort = true;
            progress.Tick(job, false);
        },
        [&job] { job.Abort = true; });
    progress.Tick(job, true);
    // The transfer is over, however it ended: the caller can put its progress away.
    progress.Ended();
    if (job.Error) std::rethrow_exception(job.Error);
    return result;
}

} // namespace

int DownloadHTTP2Stream(const std::string& url, TStream& response, const TTransferControl& control) {
    std::string body;
    TGetJob job;
    job.Url = url;
    job.Body = [&body](const char* data, size_t size) {
        body.append(data, size);
        return true;
    };
    const int code = RunTransfer(job, control);
    if (code >= 100 && code <= 299 && !body.empty()) response.WriteString(body);
    return code;
}

int StreamHTTP(const std::string& url, TStream& out, const TTransferControl& control) {
    TGetJob job;
    job.Url = url;
    job.Body = [&out](const char* data, size_t size) {
        const auto count = static_cast<int64_t>(size);
        return out.Write(data, count) == count;
    };
    return RunTransfer(job, control);
}

int TCurlHttpClient::Download(const std::string& url, TStream& response, const TTransferControl& control) {
    return DownloadHTTP2Stream(url, response, control);
}

int TCurlHttpClient::Stream(const std::string& url, TStream& out, const TTransferControl& control) {
    return StreamHTTP(url, out, control);
}

} // namespace vdp
