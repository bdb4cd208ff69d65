#include "audio/decodethread.h"

#include "platform/platform.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace vdp {

namespace {

// About 23 ms at 44.1 kHz: pause, resume, seek and stop act between two such buffers.
constexpr unsigned long kBufferFrames = 1024;

} // namespace

TPlayback::TPlayback(const TMpg123Api& mpg123, const TPortAudioApi& portAudio, TPlatform& platform)
    : FPa(portAudio), FDecoder(mpg123), FPlatform(platform) {}

TPlayback::~TPlayback() {
    Stop();
}

bool TPlayback::OpenFile(const std::string& fileName, std::string& error) {
    if (!FDecoder.Open(fileName, error)) return false;
    FBuffer.assign(kBufferFrames * static_cast<size_t>(FDecoder.Channels()), 0.0f);
    return true;
}

bool TPlayback::OpenOutput(std::string& error) {
    if (FStream) return true;
    if (!FPa.Loaded() || FPa.GetDefaultOutputDevice() == paNoDevice) {
        error = "no default output device";
        return false;
    }
    const PaError e =
        FPa.OpenDefaultStream(&FStream, 0, FDecoder.Channels(), paFloat32,
                              static_cast<double>(FDecoder.SampleRate()), kBufferFrames, nullptr, nullptr);
    if (e == paNoError) {
        const PaStreamInfo* info = FPa.GetStreamInfo ? FPa.GetStreamInfo(FStream) : nullptr;
        FLatency = info ? std::max(0.0, info->outputLatency) : 0.0;
        return true;
    }
    FStream = nullptr;
    error = FPa.GetErrorText(e);
    return false;
}

void TPlayback::Start() {
    if (FThread.joinable() || FEndPosted) return;
    FEndPosted = true; // from here on the thread posts it
    FStartTime = std::chrono::steady_clock::now();
    FThread = std::thread([this] { Run(); });
}

void TPlayback::Pause() {
    std::lock_guard<std::mutex> lock(FLock);
    FPaused = true;
    FWake.notify_all();
}

void TPlayback::Resume() {
    std::lock_guard<std::mutex> lock(FLock);
    FPaused = false;
    FWake.notify_all();
}

void TPlayback::Seek(int64_t frame) {
    frame = std::clamp<int64_t>(frame, 0, FDecoder.LengthFrames());
    std::lock_guard<std::mutex> lock(FLock);
    FSeekTo = frame;
    FWake.notify_all();
}

int64_t TPlayback::PositionFrames() {
    std::lock_guard<std::mutex> lock(FLock);
    return FSeekTo >= 0 ? FSeekTo : HeardFrames();
}

int64_t TPlayback::HeardFrames() const {
    const int64_t written = FPosition.load();
    const int64_t since = FRunStartNs.load();
    if (since == 0) return written;
    const int64_t base = FRunStartFrames.load();
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const double heardSeconds = double(now - since) / 1e9 - FLatency;
    const int64_t heard =
        base + (heardSeconds > 0 ? std::llround(heardSeconds * double(FDecoder.SampleRate())) : 0);
    return std::clamp(heard, std::min(base, written), written);
}

void TPlayback::Stop() {
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStopAsked = true;
        FWake.notify_all();
    }
    if (FThread.joinable()) {
        FThread.join();
        return;
    }
    // Never started: release what was opened here, and still hand out the end call.
    CloseStream(false, false);
    FDecoder.Close();
    if (!FEndPosted) {
        FEndPosted = true;
        PostEnd();
    }
}

void TPlayback::Run() {
    FThreadId = static_cast<int>(syscall(SYS_gettid));
    bool running = false;
    bool drain = false;
    while (WaitForTurn(running)) {
        size_t got = 0;
        const TMp3Decoder::TReadResult r = FDecoder.Read(FBuffer.data(), kBufferFrames, got);
        if (r != TMp3Decoder::rdData) {
            drain = r == TMp3Decoder::rdEnd;
            break;
        }
        const float gain = FGain.load();
        if (gain != 1.0f)
            for (size_t i = 0; i < got * static_cast<size_t>(FDecoder.Channels()); ++i)
                FBuffer[i] *= gain;
        if (!WriteBuffer(got, running)) break;
    }
    CloseStream(drain, running);
    FRunStartNs = 0; // drained or dropped: nothing is queued any more
    FDecoder.Close();
    PostEnd();
}

bool TPlayback::WaitForTurn(bool& streamRunning) {
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        if (FStopAsked) return false;
        if (FSeekTo >= 0) {
            // What the device still holds belongs to the old place.
            if (streamRunning) FPa.AbortStream(FStream);
            streamRunning = false;
            FRunStartNs = 0;
            FPosition = FDecoder.Seek(FSeekTo);
            FSeekTo = -1;
        }
        if (!FPaused) return true;
        if (streamRunning) {
            // Silent at once rather than after the queued audio; what was queued and not heard
            // is played again on resume, so nothing is skipped and the position stays true.
            const int64_t heard = HeardFrames();
            FPa.AbortStream(FStream);
            streamRunning = false;
            FRunStartNs = 0;
            FPosition = FDecoder.Seek(heard);
        }
        FWake.wait(lock);
    }
}

bool TPlayback::WriteBuffer(size_t frames, bool& streamRunning) {
    if (!FStream) return false; // no device: the player ends at once
    if (!streamRunning) {
        if (FPa.StartStream(FStream) != paNoError) return false;
        streamRunning = true;
        FRunStartFrames = FPosition.load();
        FRunStartNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
    }
    if (FFirstBufferNs.load() == 0) {
        const auto delay = std::chrono::steady_clock::now() - FStartTime;
        FFirstBufferNs =
            std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count());
    }
    const PaError e = FPa.WriteStream(FStream, FBuffer.data(), frames);
    if (e != paNoError && e != paOutputUnderflowed) return false;
    FPosition += static_cast<int64_t>(frames);
    if (FPacing) KeepToRealTime();
    return true;
}

void TPlayback::KeepToRealTime() {
    using namespace std::chrono;
    constexpr auto MaxAhead = seconds(1); // more than any real device holds
    // Where real time and the position were when the stream last started.
    const steady_clock::time_point started{
        duration_cast<steady_clock::duration>(nanoseconds(FRunStartNs.load()))};
    const auto written = duration_cast<steady_clock::duration>(
        duration<double>(double(FPosition.load() - FRunStartFrames.load()) / double(FDecoder.SampleRate())));
    const auto due = started + written - MaxAhead / 2;
    if (written - (steady_clock::now() - started) <= MaxAhead) return;
    // Wait, but give way at once to a stop, a seek or a pause.
    std::unique_lock<std::mutex> lock(FLock);
    FWake.wait_until(lock, due, [this] { return FStopAsked || FSeekTo >= 0 || FPaused; });
}

// Called by whichever thread owns the stream at that moment; `drain` lets queued audio finish.
void TPlayback::CloseStream(bool drain, bool streamRunning) {
    if (!FStream) return;
    if (streamRunning) drain ? FPa.StopStream(FStream) : FPa.AbortStream(FStream);
    FPa.CloseStream(FStream);
    FStream = nullptr;
}

void TPlayback::PostEnd() {
    if (FOnEnd) FPlatform.PostToMain(std::move(FOnEnd));
    FOnEnd = nullptr;
}

} // namespace vdp
