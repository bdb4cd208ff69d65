#pragma once
// A scripted TAudioLibrary for tests: no device, no decoding, a clock the test moves by hand.
//
// The test keeps the shared state and hands the library itself to the player:
//
//     auto audio = std::make_shared<TFakeAudioState>(platform);
//     TUos player(std::make_unique<TFakeAudioLibrary>(audio));
//     audio->LengthSeconds = 3;               // knobs: set before the call that reads them
//     player.Play(file);                      // audio->Player now shows what plays
//     audio->AdvanceSeconds(1);               // the clock moves only while playing
//     audio->FinishPlayback();                // the end of the file: the end call is posted ...
//     platform.RunPosted();                   // ... and runs when the main thread catches up
//
// The state outlives the library, so a test can still look at it after the player is gone.
// Like the real library, the end call of a recording is delivered exactly once, through
// the main thread's platform that the state was given (PostToMain), when that recording ends for any
// reason: FinishPlayback, AdvanceSeconds past the end, Stop, the next Open or Unload; a
// recording started without its output ends at once. Main thread only.

#include "audio/audiolib.h"
#include "platform/platform.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vdp::test {

// One call that acted on the library: its name and its arguments as text.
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

// The open recording, as the library sees it.
struct TFakeAudioPlayer {
    bool Exists = false;         // opened and not yet ended
    std::string File;            // the file opened
    float LengthSeconds = 0;     //
    bool Output = false;         // its sound device is open
    bool Started = false;        // Play came
    bool Paused = false;         // Pause came after the last Play or Resume
    float Gain = 1.0f;           // what its samples are scaled by
    std::function<void()> OnEnd; // its end call; cleared once delivered
};

struct TFakeAudioState {
    // End calls are posted to `mainThread`.
    explicit TFakeAudioState(TPlatform& mainThread) : MainThread(mainThread) {}
    TPlatform& MainThread;

    // --- knobs
    bool LoadWorks = true;              // false: Load fails
    bool PlayerWorks = true;            // false: Open answers NoPlayer
    std::set<std::string> FailingFiles; // Open answers Unplayable for these names
    bool NoDevice = false;              // StartOutput finds no sound device
    int32_t SampleRate = 44100;
    float LengthSeconds = 180;                // length of every file ...
    std::map<std::string, float> FileLengths; // ... unless named here
    std::string ErrorText;                    // what LastError answers
    // Called as each call that acts arrives, after it is logged and before it acts.
    std::function<void(const TFakeAudioCall&)> OnCall;

    // --- what happened
    int LoadsTried = 0;
    bool Loaded = false;
    std::vector<std::string> OpensTried; // every file Open was asked for, failed or not
    std::vector<int64_t> Seeks;          // every Seek, in samples
    float Gain = 1.0f;                   // the last SetVolume: what the next recording plays at
    int EndCallsPosted = 0;

    // --- the open recording and its clock
    TFakeAudioPlayer Player;
    double PositionSeconds = 0; // what PositionSamples answers, in seconds; a test may set it

    // The open recording reaches the end of its file; false when none was started.
    bool FinishPlayback();
    // Moves the clock while playing (not paused); reaching the length finishes playback.
    void AdvanceSeconds(double seconds);
    bool IsPlaying() const { return Player.Exists && Player.Started && !Player.Paused; }
    bool IsPaused() const { return Player.Exists && Player.Started && Player.Paused; }
    // The open recording's length in samples, as LengthSamples answers.
    int64_t LengthSamples() const;

    // --- the log: every call that acts (the answers to questions are not logged), in order.
    // Opening a file, its device and seeking are logged as "Open(file)", "StartOutput()" and
    // "Seek(sample)"; the state above says the same without the order.
    std::vector<TFakeAudioCall> Calls;
    std::vector<std::string> CallNames() const;
    std::vector<std::string> CallTexts() const;
    int CountOf(const std::string& name) const;
    void ClearCalls() { Calls.clear(); }

    // --- used by TFakeAudioLibrary
    void Record(std::string name, std::vector<std::string> args = {});
    // Ends the open recording, posting its end call if it has one.
    void EndPlayer();
};

class TFakeAudioLibrary : public TAudioLibrary {
public:
    explicit TFakeAudioLibrary(std::shared_ptr<TFakeAudioState> state);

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
    std::string LastError() const override { return State->ErrorText; }

    const std::shared_ptr<TFakeAudioState> State;
};

} // namespace vdp::test
