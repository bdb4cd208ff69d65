#pragma once
// One HTTP GET over libcurl, which the first transfer loads (net/netlibs.h). The transfer runs
// on a worker thread while the calling (main) thread keeps processing window events, so the
// window never freezes; callers see a plain blocking call. Redirections are not followed; TLS
// certificates are verified.

#include "xmlstore/streams.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vdp {

// Status code for a transfer the client could not complete (no answer, refused connection,
// failed handshake, time-out, body cut short, cancelled).
constexpr int HttpClientError = 901;
// Status code for an answer whose body would go past the transfer's MaxBodyBytes.
constexpr int HttpTooLarge = 902;
// Status code for a transfer that could not start: libcurl could not be loaded.
constexpr int HttpNoLibrary = 903;

// What went wrong, in words for the user: a status code, HttpClientError or HttpTooLarge.
std::string HttpFailureText(int code);

// Time-outs and limits of a transfer.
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
// The process-wide defaults (main thread only).
THttpOptions& HttpOptions();

// What the caller decides about one transfer: its time-outs, when to give up, where progress goes.
struct TTransferControl {
    THttpOptions Options = HttpOptions();
    // Asked on the calling thread while the transfer runs; true ends it (as a failed transfer).
    std::function<bool()> Cancelled;
    // Called on the calling thread at most every 100 ms with the bytes received and the total
    // (-1 when unknown), and once more with done = total = -1 when the transfer has ended.
    std::function<void(int64_t done, int64_t total, const std::string& url)> Progress;
};

// Sends one GET for `url` and appends the body of a 1xx/2xx answer to `response`, only once the
// whole answer arrived. Returns the status code, or HttpClientError.
int DownloadHTTP2Stream(const std::string& url, TStream& response, const TTransferControl& control = {});

// The same, but writes the body of a 1xx/2xx answer into `out` as it arrives (on the worker
// thread; the caller must not touch `out` meanwhile). A failed transfer may leave part of the
// body in `out`. A failing write of `out` is raised again here after the transfer ends.
int StreamHTTP(const std::string& url, TStream& out, const TTransferControl& control = {});

} // namespace vdp
