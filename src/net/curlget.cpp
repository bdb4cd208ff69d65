// libcurl calls of one GET: options, body and progress callbacks.

#include "net/curlget.h"

#include "net/netlibs.h"

#include <chrono>
#include <memory>

namespace vdp {

namespace {

using TEasy = std::unique_ptr<CURL, TFreeWith<decltype(TCurlApi::EasyCleanup)>>;

using TClock = std::chrono::steady_clock;

struct TCallbackState {
    const TCurlApi* Api;
    TGetJob* Job;
    CURL* Curl;
    // When the body last grew (or the request started); the stall time-out counts from here.
    TClock::time_point LastByte = TClock::now();
    int64_t LastDone = 0;
    // Body bytes handed on so far.
    int64_t Received = 0;
};

bool KeepsBody(long code) {
    return code >= 100 && code <= 299;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TCallbackState*>(user);
    const size_t bytes = size * count;
    long code = 0;
    state->Api->EasyGetinfo(state->Curl, CURLINFO_RESPONSE_CODE, &code);
    if (!KeepsBody(code) || !state->Job->Body) return bytes; // redirects and errors: dropped
    const int64_t limit = state->Job->Options.MaxBodyBytes;
    if (limit > 0 && state->Received + int64_t(bytes) > limit) {
        state->Job->TooLarge = true;
        return 0;
    }
    state->Received += int64_t(bytes);
    try {
        return state->Job->Body(data, bytes) ? bytes : 0;
    } catch (...) {
        state->Job->Error = std::current_exception();
        return 0; // ends the transfer with a write error
    }
}

// libcurl calls this at least once a second, also while no data comes in.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* state = static_cast<TCallbackState*>(user);
    TGetJob& job = *state->Job;
    job.Done = now;
    job.Total = total > 0 ? total : -1;
    const auto clock = TClock::now();
    if (now != state->LastDone) {
        state->LastDone = now;
        state->LastByte = clock;
    }
    const auto stall = std::chrono::milliseconds(job.Options.StallTimeoutMs);
    return job.Abort || clock - state->LastByte > stall ? 1 : 0;
}

void SetOptions(const TCurlApi& api, CURL* curl, TGetJob& job, TCallbackState& state) {
    // The value goes through `...` as each option's own type: long, curl_off_t, a pointer.
    const auto set = api.EasySetopt;
    set(curl, CURLOPT_URL, job.Url.c_str());
    set(curl, CURLOPT_HTTPGET, 1L);
    set(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    set(curl, CURLOPT_FOLLOWLOCATION, 0L);
    set(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    set(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    set(curl, CURLOPT_NOSIGNAL, 1L); // worker thread: no SIGALRM for DNS time-outs
    set(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(job.Options.ConnectTimeoutMs));
    if (job.Options.TotalTimeoutMs > 0)
        set(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(job.Options.TotalTimeoutMs));
    // An announced length above the limit is refused before any byte of the body is taken.
    if (job.Options.MaxBodyBytes > 0)
        set(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.Options.MaxBodyBytes));
    set(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);
    set(curl, CURLOPT_USERAGENT, "VeladrinPlayer");
    set(curl, CURLOPT_WRITEFUNCTION, OnBody);
    set(curl, CURLOPT_WRITEDATA, &state);
    set(curl, CURLOPT_NOPROGRESS, 0L);
    set(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    set(curl, CURLOPT_XFERINFODATA, &state);
}

} // namespace

std::string HttpFailureText(int code) {
    switch (code) {
    case HttpClientError:
        return "no complete answer from the server (no connection, a time-out, or the answer was cut short)";
    case HttpTooLarge:
        return "the server's answer was larger than allowed";
    case HttpNoLibrary: {
        std::string reason;
        CurlLibrary(&reason);
        return "the network library could not be loaded" + (reason.empty() ? "" : " (" + reason + ")");
    }
    default:
        return "the server answered with status " + std::to_string(code);
    }
}

int CurlGet(TGetJob& job) {
    const TCurlApi* api = CurlLibrary();
    if (!api) return HttpNoLibrary;
    TEasy curl(api->EasyInit(), {api->EasyCleanup});
    if (!curl) return HttpClientError;
    TCallbackState state{api, &job, curl.get()};
    SetOptions(*api, curl.get(), job, state);
    const CURLcode result = api->EasyPerform(curl.get());
    curl_off_t done = 0, total = -1;
    api->EasyGetinfo(curl.get(), CURLINFO_SIZE_DOWNLOAD_T, &done);
    api->EasyGetinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    job.Done = done; // the progress callback may not have seen the last bytes
    job.Total = total > 0 ? total : -1;
    if (job.TooLarge || result == CURLE_FILESIZE_EXCEEDED) return HttpTooLarge;
    if (result != CURLE_OK) return HttpClientError;
    long code = 0;
    api->EasyGetinfo(curl.get(), CURLINFO_RESPONSE_CODE, &code);
    return code > 0 ? static_cast<int>(code) : HttpClientError;
}

} // namespace vdp
