#pragma once
// A scripted TAudioLibrary for tests: no device, no decoding, a clock the test moves by hand.
//
// The test keeps the shared state and hands the library itself to the player:
//
//     auto audio = std::make_shared<TFakeAudioState>();
//     TUos player(std::make_unique<TFakeAudioLibrary>(audio));
//     audio->LengthSeconds = 3;               // knobs: set before the call that reads them
//     player.Play(file);                      // every call lands in audio->Calls, in order
//     audio->AdvanceSeconds(1);               // the clock moves only while playing
//     audio->FinishPlayback();                // the end of the file: the end call is posted ...
//     platform.RunPosted();                   // ... and runs when the main thread catches up
//
// The state outlives the library, so a test can still look at it after the player is gone.
// Like the real library, the end-of-play handler of a player is delivered exactly once, through
// Platform().PostToMain (so a TFakePlatform must be installed), when that player ends for any
// reason: FinishPlayback, AdvanceSeconds past the end, Stop, or CreatePlayer replacing it.
// Main thread only.

#include "audio/audiolib.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vdp::test {

// One call made to the library: its name and its arguments as text.
struct TFakeAudioCall {
    std::string Name;
    std::vector<std::string> Args;
    // "Name(arg, arg)"
    std::string Text() const;
};
// Lets test failures show calls as text.
inline void PrintTo(const TFakeAudioCall& call, std::ostream* out) {
    *out << call.Text();
}

// The player in slot 0, as the library sees it.
struct TFakeAudioPlayer {
    bool Exists = false; // created and not yet ended
    std::string File;    // the file added to it (empty before AddFromFile)
    int32_t Input = -1;
    float LengthSeconds = 0;
    bool Started = false;
    bool Paused = false;
    std::function<void()> OnEnd;    // from EndProc; cleared once delivered
    std::function<void()> LoopProc; // from LoopProcIn; never called by the fake
};

struct TFakeAudioState {
    // --- knobs
    int32_t LoadLibResult = 0;          // 0 = loaded
    bool CreatePlayerResult = true;     //
    int32_t AddFromFileResult = 0;      // the input index answered; negative fails every file
    std::set<std::string> FailingFiles; // AddFromFile answers -1 for these names
    int32_t SampleRate = 44100;
    float LengthSeconds = 180;                // length of every file ...
    std::map<std::string, float> FileLengths; // ... unless named here
    int32_t OutputIndexResult = 0;            // negative: no sound device
    std::string ErrorText;                    // what LastError answers
    float Gain = 1.0f;                        // the last SetVolume (kept, not listed in Calls)
    // Called as each call arrives, after it is recorded and before it acts.
    std::function<void(const TFakeAudioCall&)> OnCall;

    // --- what happened
    std::vector<TFakeAudioCall> Calls;
    std::string PortAudioPath, Mpg123Path; // as given to the last LoadLib
    bool Loaded = false;
    bool Freed = false;
    int PlayersCreated = 0;
    int EndCallsPosted = 0;

    // --- the player and its clock
    TFakeAudioPlayer Player;
    double PositionSeconds = 0; // what InputPositionSeconds answers; a test may set it

    // The current player reaches the end of its file; false when no player is running.
    bool FinishPlayback();
    // Moves the clock while playing (not paused); reaching the length finishes playback.
    void AdvanceSeconds(double seconds);
    bool IsPlaying() const { return Player.Exists && Player.Started && !Player.Paused; }
    bool IsPaused() const { return Player.Exists && Player.Started && Player.Paused; }
    // The current file's length in samples, as InputLength answers.
    int64_t LengthSamples() const;

    std::vector<std::string> CallNames() const;
    std::vector<std::string> CallTexts() const;
    int CountOf(const std::string& name) const;
    void ClearCalls() { Calls.clear(); }

    // --- used by TFakeAudioLibrary
    void Record(std::string name, std::vector<std::string> args);
    // Ends the current player, posting its end call if it has one.
    void EndPlayer();
};

class TFakeAudioLibrary : public TAudioLibrary {
public:
    explicit TFakeAudioLibrary(std::shared_ptr<TFakeAudioState> state = std::make_shared<TFakeAudioState>());

    int32_t LoadLib(const std::string& portAudioPath, const std::string& mpg123Path) override;
    void UnloadLib() override;
    void Free() override;
    bool CreatePlayer(int32_t player) override;
    int32_t AddFromFile(int32_t player, const std::string& fileName) override;
    void InputSetPositionEnable(int32_t player, int32_t input, int32_t enable) override;
    int32_t InputGetSampleRate(int32_t player, int32_t input) override;
    int32_t AddIntoDevOut(int32_t player, int32_t sampleRate) override;
    void EndProc(int32_t player, std::function<void()> onEnd) override;
    float InputLengthSeconds(int32_t player, int32_t input) override;
    void LoopProcIn(int32_t player, int32_t input, std::function<void()> callback) override;
    void Play(int32_t player) override;
    void Pause(int32_t player) override;
    void RePlay(int32_t player) override;
    void Stop(int32_t player) override;
    double InputPositionSeconds(int32_t player, int32_t input) override;
    int64_t InputLength(int32_t player, int32_t input) override;
    void InputSeek(int32_t player, int32_t input, int64_t position) override;
    std::string LastError() const override { return State->ErrorText; }
    void SetVolume(int32_t, float gain) override { State->Gain = gain; }

    const std::shared_ptr<TFakeAudioState> State;
};

} // namespace vdp::test
