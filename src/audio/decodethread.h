#pragma once
// One player: an open MP3, its output stream and the thread that decodes into it. The main
// thread creates it, may seek, pause, resume and stop it, and destroys it; the playback thread
// decodes and writes, and at its end posts the end-of-play call to the main thread (never
// waiting for it). The end call is posted exactly once, whatever ends the player.

#include "audio/audioapi.h"
#include "audio/mp3decoder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vdp {

class TPlatform;

class TPlayback {
public:
    // The end call goes through `platform` to its main thread.
    TPlayback(const TMpg123Api& mpg123, const TPortAudioApi& portAudio, TPlatform& platform);
    // Ends the player: stops the thread, releases the device and posts the end call if not yet.
    ~TPlayback();
    TPlayback(const TPlayback&) = delete;
    TPlayback& operator=(const TPlayback&) = delete;

    bool OpenFile(const std::string& fileName, std::string& error);
    // Opens the default output device at the file's rate and channel count.
    bool OpenOutput(std::string& error);
    void SetEndProc(std::function<void()> onEnd) { FOnEnd = std::move(onEnd); }

    // Starts the playback thread.
    void Start();
    void Pause();
    void Resume();
    // Stops the thread and releases the device; returns once both are done.
    void Stop();
    void Seek(int64_t frame);

    long SampleRate() const { return FDecoder.SampleRate(); }
    int64_t LengthFrames() const { return FDecoder.LengthFrames(); }
    int64_t PositionFrames();

    // A device without a clock of its own (a null sink) takes audio as fast as it comes; the
    // thread then keeps the position within a second of real time, so a recording still takes
    // its length. Off only for measuring the decoder's speed. Set before Start.
    void SetPacing(bool on) { FPacing = on; }
    // Scales every sample by `gain` (0 to 1) from the next buffer on; any thread.
    void SetGain(float gain) { FGain = gain; }

    // For measurements: the time from Start to the first buffer handed to the device (0 until
    // then) and the playback thread's kernel id (0 until it runs).
    std::chrono::nanoseconds FirstBufferDelay() const {
        return std::chrono::nanoseconds(FFirstBufferNs.load());
    }
    int ThreadId() const { return FThreadId.load(); }

private:
    // Set up on the main thread before Start, then used only by the playback thread.
    const TPortAudioApi& FPa;
    TMp3Decoder FDecoder;
    PaStream* FStream = nullptr;
    std::vector<float> FBuffer;
    std::function<void()> FOnEnd;
    TPlatform& FPlatform;
    std::chrono::steady_clock::time_point FStartTime;
    bool FPacing = true;
    // Shared with the playback thread, guarded by FLock (FWake signals a change).
    std::mutex FLock;
    std::condition_variable FWake;
    bool FPaused = false;
    bool FStopAsked = false;
    int64_t FSeekTo = -1; // a seek the thread has not applied yet

    // How long the device holds audio before it is heard (from PortAudio), seconds.
    double FLatency = 0;

    // Shared with the playback thread, atomic: written by the thread, read by the main thread.
    std::atomic<int64_t> FPosition{0}; // frames handed to the device
    // While the stream runs: the position and the clock (steady, ns) when it last started, for
    // the position heard and for the pacing; FRunStartNs is 0 while it does not run (nothing
    // is queued then).
    std::atomic<int64_t> FRunStartFrames{0};
    std::atomic<int64_t> FRunStartNs{0};
    std::atomic<float> FGain{1.0f};
    std::atomic<int64_t> FFirstBufferNs{0};
    std::atomic<int> FThreadId{0};

    std::thread FThread;
    bool FEndPosted = false; // main thread only: the end call was handed out (by either thread)

    void Run();
    // The frames heard so far: those handed over less what the device still holds, by the
    // clock since the stream started.
    int64_t HeardFrames() const;
    // Waits while paused; applies a pending seek. False when asked to stop.
    bool WaitForTurn(bool& streamRunning);
    bool WriteBuffer(size_t frames, bool& streamRunning);
    void KeepToRealTime();
    void CloseStream(bool drain, bool streamRunning);
    void PostEnd();
};

} // namespace vdp
