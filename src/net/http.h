#pragma once
// One HTTP GET over libcurl. The transfer runs on a worker thread while the calling (main)
// thread keeps processing window events, so the window never freezes; callers see a plain
// blocking call. Redirections are not followed; TLS certificates are verified.

#include "xmlstore/streams.h"

#include <cstdint>
#include <string>

namespace vdp {

// Status code for a transfer the client could not complete (no answer, refused connection,
// failed handshake, time-out, body cut short).
constexpr int HttpClientError = 901;

// Time-outs of every transfer. The settings values "connect_timeout" and "stall_timeout"
// (seconds) override these when set above 0.
struct THttpOptions {
    int64_t ConnectTimeoutMs = 15000;
    // A transfer that receives no byte for this long fails (counted from the request's start
    // until the first byte, then from each byte on).
    int64_t StallTimeoutMs = 30000;
};
// The process-wide defaults (main thread only).
THttpOptions& HttpOptions();

// Sends one GET for `url` and appends the body of a 1xx/2xx answer to `response`, only once the
// whole answer arrived. Returns the status code, or HttpClientError.
int DownloadHTTP2Stream(const std::string& url, TStream& response);

// The same, but writes the body of a 1xx/2xx answer into `out` as it arrives (on the worker
// thread; the caller must not touch `out` meanwhile). A failed transfer may leave part of the
// body in `out`. A failing write of `out` is raised again here after the transfer ends.
int StreamHTTP(const std::string& url, TStream& out);

} // namespace vdp
