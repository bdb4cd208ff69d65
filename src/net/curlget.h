#pragma once
// The worker-thread side of a transfer: one libcurl easy handle, one GET.

#include "net/http.h"

#include <atomic>
#include <exception>
#include <functional>

namespace vdp {

struct TGetJob {
    std::string Url;
    THttpOptions Options;
    // Receives the body of a 1xx/2xx answer, chunk by chunk; false stops the transfer.
    std::function<bool(const char* data, size_t size)> Body;

    // Shared with the waiting main thread.
    std::atomic<int64_t> Done{0};
    std::atomic<int64_t> Total{-1};
    std::atomic<bool> Abort{false};
    // The body went past Options.MaxBodyBytes (worker thread only).
    bool TooLarge = false;
    // What Body raised, if anything; raised again on the main thread.
    std::exception_ptr Error;
};

// Runs the transfer on the calling thread (the first one loads libcurl, net/netlibs.h). Returns
// the status code, HttpClientError, HttpTooLarge, or HttpNoLibrary when libcurl cannot be loaded.
int CurlGet(TGetJob& job);

} // namespace vdp
