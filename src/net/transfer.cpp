// The main-thread side of a transfer: starts the worker, keeps the window's events running
// until it ends, and passes throttled progress on to the window.

#include "net/curlget.h"

#include "controller/vdadmin.h"
#include "platform/platform.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vdp {

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto ProgressInterval = std::chrono::milliseconds(100);
constexpr auto PumpInterval = std::chrono::milliseconds(10);

// Tells the window how far the transfer got, at most every ProgressInterval.
class TProgressReporter {
public:
    explicit TProgressReporter(const std::string& url) : FUrl(url) {}

    void Tick(const TGetJob& job, bool final) {
        const int64_t done = job.Done;
        if (done == FLastDone) return;
        const auto now = TClock::now();
        if (!final && now - FLastTime < ProgressInterval) return;
        FLastDone = done;
        FLastTime = now;
        if (Admin) Admin->UpdateUI(uiProgress, done, job.Total, FUrl);
    }

private:
    std::string FUrl;
    int64_t FLastDone = 0;
    TClock::time_point FLastTime{};
};

// Signals the waiting main thread when the worker is through.
struct TFinish {
    std::mutex Lock;
    std::condition_variable Cond;
    bool Finished = false;

    void Set() {
        std::lock_guard<std::mutex> guard(Lock);
        Finished = true;
        Cond.notify_all();
    }
    // Waits up to `interval`; true once the worker is through.
    bool Wait(std::chrono::milliseconds interval) {
        std::unique_lock<std::mutex> guard(Lock);
        return Cond.wait_for(guard, interval, [this] { return Finished; });
    }
};

// Should event processing raise, the worker is told to stop and joined before the job
// (and the caller's stream) go away.
class TWorker {
public:
    TWorker(TGetJob& job, TFinish& finish, int& result)
        : FJob(job), FThread([&job, &finish, &result] {
              result = CurlGet(job);
              finish.Set();
          }) {}
    ~TWorker() {
        FJob.Abort = true;
        FThread.join();
    }

private:
    TGetJob& FJob;
    std::thread FThread;
};

int64_t SettingMs(const char* name, int64_t fallback) {
    if (!Admin || !Admin->Setup) return fallback;
    const int32_t seconds = Admin->Setup->IVal(name, 0);
    return seconds > 0 ? int64_t{seconds} * 1000 : fallback;
}

THttpOptions EffectiveOptions() {
    THttpOptions options = HttpOptions();
    options.ConnectTimeoutMs = SettingMs("connect_timeout", options.ConnectTimeoutMs);
    options.StallTimeoutMs = SettingMs("stall_timeout", options.StallTimeoutMs);
    return options;
}

// Runs `job` on a worker thread while this thread processes events.
int RunTransfer(TGetJob& job) {
    InitCurl();
    job.Options = EffectiveOptions();
    int result = HttpClientError;
    TFinish finish;
    TProgressReporter progress(job.Url);
    {
        TWorker worker(job, finish, result);
        while (!finish.Wait(PumpInterval)) {
            Platform().ProcessMessages();
            // The window is closing: nobody waits for this transfer any more.
            if (Admin && Admin->Closing) job.Abort = true;
            progress.Tick(job, false);
        }
    }
    progress.Tick(job, true);
    // The transfer is over, however it ended: the window can put its progress away.
    if (Admin) Admin->UpdateUI(uiProgress, -1, -1, job.Url);
    if (job.Error) std::rethrow_exception(job.Error);
    return result;
}

} // namespace

THttpOptions& HttpOptions() {
    static THttpOptions options;
    return options;
}

int DownloadHTTP2Stream(const std::string& url, TStream& response) {
    std::string body;
    TGetJob job;
    job.Url = url;
    job.Body = [&body](const char* data, size_t size) {
        body.append(data, size);
        return true;
    };
    const int code = RunTransfer(job);
    if (code >= 100 && code <= 299 && !body.empty()) response.WriteString(body);
    return code;
}

int StreamHTTP(const std::string& url, TStream& out) {
    TGetJob job;
    job.Url = url;
    job.Body = [&out](const char* data, size_t size) {
        const auto count = static_cast<int64_t>(size);
        return out.Write(data, count) == count;
    };
    return RunTransfer(job);
}

} // namespace vdp
