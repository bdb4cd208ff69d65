#pragma once
// The real audio library: MP3 through mpg123, output through PortAudio, both loaded at run
// time (each from next to the program when a copy is there, else from the system). One
// recording at a time; opening the next ends the one before.

#include "audio/audioapi.h"
#include "audio/audiolib.h"

#include <chrono>
#include <memory>
#include <vector>

namespace vdp {

class TPlatform;
class TPlayback;

class TPortAudioMpg123Library : public TAudioLibrary {
public:
    // End calls and the one message that the libraries could not be loaded go through `platform`.
    explicit TPortAudioMpg123Library(TPlatform& platform, TAudioLibraryFiles files = {});
    ~TPortAudioMpg123Library() override;

    bool Load() override;
    void Unload() override;
    TOpenResult Open(const std::string& fileName) override;
    bool StartOutput() override;
    void OnEnd(std::function<void()> onEnd) override;
    int32_t SampleRate() const override;
    int64_t LengthSamples() const override;
    int64_t PositionSamples() override;
    void Seek(int64_t sample) override;
    void Play() override;
    void Pause() override;
    void Resume() override;
    void Stop() override;
    void SetVolume(float gain) override;
    std::string LastError() const override { return FLastError; }

    // The decoder side alone, for callers that decode without playing (0 when not loaded).
    const TMpg123Api& Mpg123() const { return FMpg123; }
    bool Loaded() const { return FMpg123.Loaded() && FPortAudio.Loaded(); }
    // Measurements of the open recording: the time from Play to its first buffer handed to the
    // device, and its playback thread's kernel id (0 until known).
    std::chrono::nanoseconds FirstBufferDelay() const;
    int PlaybackThreadId() const;
    // Real-time pacing of recordings opened from now on (see TPlayback::SetPacing).
    void SetPacing(bool on) { FPacing = on; }

private:
    TPlatform& FPlatform;
    const TAudioLibraryFiles FFiles;
    TMpg123Api FMpg123;
    TPortAudioApi FPortAudio;
    std::unique_ptr<TPlayback> FPlayer;
    bool FPacing = true;
    bool FLoadReported = false;
    std::string FLastError; // why the last failing call failed
    float FGain = 1.0f;

    void EndPlayer();
    // Once a run: why loading failed, and which copies were not found next to the program.
    void ReportLoadFailure(const std::string& error, const std::vector<std::string>& missing);
};

} // namespace vdp
