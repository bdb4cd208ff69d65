#pragma once
// The network as the controller's parts reach it: which base URL relative requests go to, the
// time-outs, cancel check and progress reports every transfer runs with, and the transfers
// themselves, through the HTTP client the controller was given.

#include "net/fetch.h"
#include "net/http.h"

#include <functional>
#include <memory>
#include <string>

namespace vdp {

class TPlatform;
class TVdSetup;
class TVdView;

// What a request fetches: each kind has its own body limit and overall deadline.
enum TTransferKind {
    tkSongData,  // one page of the song-data update: 2.5 MiB (10 × UpdatePageBytes), 2 minutes
    tkAnswer,    // a version answer, a signature or another small text: 1 MiB, 30 seconds
    tkRecording, // a recording: 512 MiB, 1 hour
    tkProgram,   // a new program: 256 MiB, 30 minutes
};

class TServer {
public:
    // `http` makes every transfer (not owned); `updateServer`: the update server's base URL (no
    // trailing "/"); `cancelled` ends a running transfer (the window is closing).
    TServer(const TVdSetup& setup, TVdView& view, THttpClient& http, TPlatform& platform,
            std::string updateServer, std::function<bool()> cancelled);

    // The main loop whose events keep running while a transfer, or a pause between two, waits.
    TPlatform& Platform() const { return FPlatform; }

    // Set by the command that starts an update: Ctrl+Shift on its link asks the local test server.
    bool UseTestServer = false;

    // The update server's own base URL (the song-data update always asks it).
    const std::string& UpdateServer() const { return FUpdateServer; }
    // The base URL of the version check and the downloads: the test server, the "url" setting
    // or the update server.
    std::string BaseURL() const;
    // `url` unchanged when it begins with "http", else prefixed with BaseURL().
    std::string AbsoluteURL(const std::string& url) const;

    // Time-outs from the settings ("connect_timeout", "stall_timeout", seconds, above 0), the
    // kind's limit and deadline, the cancel check and the progress reports to the window.
    TTransferControl Control(TTransferKind kind) const;

    // GETs `url` (made absolute) into memory; `failed` unless the answer was a 200. `status`,
    // when given, receives the status code (HttpClientError, HttpTooLarge ...).
    std::unique_ptr<TMemoryStream> Fetch(const std::string& url, bool& failed, TTransferKind kind = tkProgram,
                                         int* status = nullptr) const;
    std::string FetchString(const std::string& url, bool& failed, TTransferKind kind = tkAnswer) const;
    // GETs the absolute `url` under `control` (Control() of its kind, as the caller adjusted it),
    // writing the body of a 1xx/2xx answer into `out` as it arrives (THttpClient::Stream).
    int Stream(const std::string& url, TStream& out, const TTransferControl& control) const;

private:
    const TVdSetup& FSetup;
    TVdView& FView;
    THttpClient& FHttp;
    TPlatform& FPlatform;
    std::string FUpdateServer;
    std::function<bool()> FCancelled;
};

} // namespace vdp
