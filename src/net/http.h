#pragma once
// HTTP GETs as the program makes them: THttpClient, the two kinds of transfer its users ask
// for, and TCurlHttpClient, the one over libcurl, which the first transfer loads
// (net/netlibs.h). A libcurl transfer runs on a worker thread while the calling (main) thread
// keeps processing window events, so the window never freezes; callers see a plain blocking
// call. Redirections are not followed; TLS certificates are verified.

#include "xmlstore/streams.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vdp {

class TPlatform;

// Status code for a transfer the client could not complete (no answer, refused connection,
// failed handshake, time-out, body cut short, cancelled).
constexpr int HttpClientError = 901;
// Status code for an answer whose body would go past the transfer's MaxBodyBytes.
constexpr int HttpTooLarge = 902;
// Status code for a transfer that could not start: libcurl could not be loaded.
constexpr int HttpNoLibrary = 903;

// What went wrong, in words for the user: a status code, HttpClientError or HttpTooLarge.
std::string HttpFailureText(int code);

// Time-outs and limits of a transfer; the values here are the defaults.
struct THttpOptions {
    int64_t ConnectTimeoutMs = 15000;
    // A transfer that receives no byte for this long fails (counted from the request's start
    // until the first byte, then from each byte on).
    int64_t StallTimeoutMs = 30000;
    // The whole transfer must be over within this time, however steadily bytes arrive; 0: none.
    int64_t TotalTimeoutMs = 0;
    // A body larger than this ends the transfer with HttpTooLarge; 0: no limit.
    int64_t MaxBodyBytes = 0;
};
// What the caller decides about one transfer: its time-outs, when to give up, where progress goes.
struct TTransferControl {
    THttpOptions Options;
    // Asked on the calling thread while the transfer runs; true ends it (as a failed transfer).
    std::function<bool()> Cancelled;
    // Called on the calling thread at most every 100 ms with the bytes received and the total
    // (-1 when unknown), and once more with done = total = -1 when the transfer has ended.
    std::function<void(int64_t done, int64_t total, const std::string& url)> Progress;
    // The main loop whose events keep running while the transfer waits (not owned); nullptr:
    // the calling thread only waits, still asking Cancelled and reporting Progress.
    TPlatform* Events = nullptr;
};

// What every transfer of the program goes through, so that the callers' tests can answer in its
// place. Both calls report progress through `control.Progress` and end early when
// `control.Cancelled` says so.
class THttpClient {
public:
    virtual ~THttpClient() = default;

    // Sends one GET for `url` and appends the body of a 1xx/2xx answer to `response`, only once
    // the whole answer arrived. Returns the status code, HttpClientError, HttpTooLarge or
    // HttpNoLibrary.
    virtual int Download(const std::string& url, TStream& response, const TTransferControl& control) = 0;

    // The same, but writes the body of a 1xx/2xx answer into `out` as it arrives (the caller
    // must not touch `out` meanwhile). A failed transfer may leave part of the body in `out`. A
    // failing write of `out` is raised again here after the transfer ends.
    virtual int Stream(const std::string& url, TStream& out, const TTransferControl& control) = 0;
};

// The program's client: libcurl on a worker thread (DownloadHTTP2Stream, StreamHTTP below).
class TCurlHttpClient final : public THttpClient {
public:
    int Download(const std::string& url, TStream& response, const TTransferControl& control) override;
    int Stream(const std::string& url, TStream& out, const TTransferControl& control) override;
};

// TCurlHttpClient's two transfers as plain calls, for the network's own tests and benchmarks:
// THttpClient::Download and THttpClient::Stream over libcurl.
int DownloadHTTP2Stream(const std::string& url, TStream& response, const TTransferControl& control = {});
int StreamHTTP(const std::string& url, TStream& out, const TTransferControl& control = {});

} // namespace vdp
