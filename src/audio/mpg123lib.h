#pragma once
// The real audio library: MP3 through mpg123, output through PortAudio, both loaded at run
// time. One player (slot 0) with one input and one output; creating a player ends the old one.

#include "audio/audioapi.h"
#include "audio/audiolib.h"

#include <chrono>
#include <memory>

namespace vdp {

class TPlayback;

class TPortAudioMpg123Library : public TAudioLibrary {
public:
    TPortAudioMpg123Library();
    ~TPortAudioMpg123Library() override;

    int32_t LoadLib(const std::string& portAudioPath, const std::string& mpg123Path) override;
    void UnloadLib() override;
    void Free() override;

    bool CreatePlayer(int32_t player) override;
    int32_t AddFromFile(int32_t player, const std::string& fileName) override;
    void InputSetPositionEnable(int32_t player, int32_t input, int32_t enable) override {}
    int32_t InputGetSampleRate(int32_t player, int32_t input) override;
    int32_t AddIntoDevOut(int32_t player, int32_t sampleRate) override;
    std::string LastError() const override { return FLastError; }
    void SetVolume(int32_t player, float gain) override;
    void EndProc(int32_t player, std::function<void()> onEnd) override;
    float InputLengthSeconds(int32_t player, int32_t input) override;
    // The hook would have the playback thread wait for the main thread; it has nothing to do.
    void LoopProcIn(int32_t player, int32_t input, std::function<void()> callback) override {}
    void Play(int32_t player) override;
    void Pause(int32_t player) override;
    void RePlay(int32_t player) override;
    void Stop(int32_t player) override;
    double InputPositionSeconds(int32_t player, int32_t input) override;
    int64_t InputLength(int32_t player, int32_t input) override;
    void InputSeek(int32_t player, int32_t input, int64_t position) override;

    // The decoder side alone, for callers that decode without playing (0 when not loaded).
    const TMpg123Api& Mpg123() const { return FMpg123; }
    bool Loaded() const { return FMpg123.Loaded() && FPortAudio.Loaded(); }
    // Measurements of the current player: the time from Play to its first buffer handed to the
    // device, and its playback thread's kernel id (0 until known).
    std::chrono::nanoseconds FirstBufferDelay() const;
    int PlaybackThreadId() const;
    // Real-time pacing of players created from now on (see TPlayback::SetPacing).
    void SetPacing(bool on) { FPacing = on; }

private:
    TMpg123Api FMpg123;
    TPortAudioApi FPortAudio;
    std::unique_ptr<TPlayback> FPlayer;
    bool FHasOutput = false;
    bool FPacing = true;
    bool FLoadReported = false;
    std::string FLastError; // why the last failing call failed
    float FGain = 1.0f;

    // The current player when `player` and `input` name it, otherwise null.
    TPlayback* Input(int32_t player, int32_t input) const;
    void EndPlayer();
};

} // namespace vdp
