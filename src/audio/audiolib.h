#pragma once
// The contract between the player (TUos) and an audio library that decodes and plays files.
// All calls come from the main thread. A library that plays on a thread of its own must hand
// the end-of-play call to the main thread (TPlatform::PostToMain) and never make its playback
// thread wait for the main thread. Player slot 0 is the only one used.

#include <cstdint>
#include <functional>
#include <string>

namespace vdp {

class TAudioLibrary {
public:
    virtual ~TAudioLibrary() = default;

    // Loads the back ends (PortAudio, mpg123); an empty path means "not found". 0 when loaded.
    virtual int32_t LoadLib(const std::string& portAudioPath, const std::string& mpg123Path) = 0;
    virtual void UnloadLib() = 0;
    virtual void Free() = 0;

    virtual bool CreatePlayer(int32_t player) = 0;
    // The input index, negative on failure.
    virtual int32_t AddFromFile(int32_t player, const std::string& fileName) = 0;
    virtual void InputSetPositionEnable(int32_t player, int32_t input, int32_t enable) = 0;
    virtual int32_t InputGetSampleRate(int32_t player, int32_t input) = 0;
    // The output index (the default device at the given sample rate).
    virtual int32_t AddIntoDevOut(int32_t player, int32_t sampleRate) = 0;
    // Called once, on the main thread, when this player ends for any reason.
    virtual void EndProc(int32_t player, std::function<void()> onEnd) = 0;
    virtual float InputLengthSeconds(int32_t player, int32_t input) = 0;
    virtual void LoopProcIn(int32_t player, int32_t input, std::function<void()> callback) = 0;
    virtual void Play(int32_t player) = 0;
    virtual void Pause(int32_t player) = 0;
    virtual void RePlay(int32_t player) = 0;
    virtual void Stop(int32_t player) = 0;
    virtual double InputPositionSeconds(int32_t player, int32_t input) = 0;
    // Length and seek in samples.
    virtual int64_t InputLength(int32_t player, int32_t input) = 0;
    virtual void InputSeek(int32_t player, int32_t input, int64_t position) = 0;
    // Scales the samples of this player and of every later one by `gain` (0 to 1) before output.
    virtual void SetVolume(int32_t /*player*/, float /*gain*/) {}
    // Why the last call that failed did (words for the user; empty when it gave none).
    virtual std::string LastError() const { return {}; }
};

} // namespace vdp
