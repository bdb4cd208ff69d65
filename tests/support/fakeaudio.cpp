/*
 * Plays recordings on paper: the library object logs each acting call in the shared state and then
 * changes the player and clock kept there. Open replaces the player, StartOutput and OnEnd prepare
 * it, and Play starts it, in that order. Whatever ends a recording goes through EndPlayer, which
 * posts the end call instead of running it.
 */
#include "support/fakeaudio.h"

#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace vdp::test {

std::string TFakeAudioCall::Text() const {
    std::string text = Name + "(";
    for (size_t i = 0; i < Args.size(); ++i)
        text += (i ? ", " : "") + Args[i];
    return text + ")";
}

// Works on a paused recording too. The clock is set to the full length first, so it reads the end
// when the posted handler runs.
bool TFakeAudioState::FinishPlayback() {
    if (!Player.Exists || !Player.Started) return false;
    PositionSeconds = Player.LengthSeconds;
    EndPlayer();
    return true;
}

void TFakeAudioState::AdvanceSeconds(double seconds) {
    if (!IsPlaying()) return;
    PositionSeconds += seconds;
    // An overshoot is pulled back: at 2.5 s of 3, advancing by 1 gives 3.5, and FinishPlayback
    // sets 3.
    if (PositionSeconds >= Player.LengthSeconds) FinishPlayback();
}

int64_t TFakeAudioState::LengthSamples() const {
    // The product is taken in double because a float holds whole numbers exactly only up to
    // 16,777,216, about 380 s at 44100 Hz.
    return std::llround(double(Player.LengthSeconds) * SampleRate);
}

std::vector<std::string> TFakeAudioState::CallNames() const {
    std::vector<std::string> names;
    for (const TFakeAudioCall& call : Calls)
        names.push_back(call.Name);
    return names;
}

std::vector<std::string> TFakeAudioState::CallTexts() const {
    std::vector<std::string> texts;
    for (const TFakeAudioCall& call : Calls)
        texts.push_back(call.Text());
    return texts;
}

int TFakeAudioState::CountOf(const std::string& name) const {
    return int(
        std::count_if(Calls.begin(), Calls.end(), [&](const TFakeAudioCall& c) { return c.Name == name; }));
}

void TFakeAudioState::Record(std::string name, std::vector<std::string> args) {
    Calls.push_back({std::move(name), std::move(args)});
    // The hook gets a reference into Calls, valid only until the log grows or is cleared.
    if (OnCall) OnCall(Calls.back());
}

// As from the real library's playback thread, the end call goes through the main-thread queue;
// the handler is given away so it is delivered only once.
void TFakeAudioState::EndPlayer() {
    if (!Player.Exists) return;
    // With Exists cleared, a second end, such as Stop after FinishPlayback, returns at once. File
    // and LengthSeconds stay readable until the next Open.
    Player.Exists = false;
    Player.Output = false;
    Player.Started = false;
    Player.Paused = false;
    if (!Player.OnEnd) return;
    MainThread.PostToMain(std::move(Player.OnEnd));
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    Player.OnEnd = nullptr;
    ++EndCallsPosted;
}

TFakeAudioLibrary::TFakeAudioLibrary(std::shared_ptr<TFakeAudioState> state) : State(std::move(state)) {}

bool TFakeAudioLibrary::Load() {
    State->Record("Load");
    ++State->LoadsTried;
    State->Loaded = State->LoadWorks;
    return State->Loaded;
}

void TFakeAudioLibrary::Unload() {
    State->Record("Unload");
    State->EndPlayer();
    State->Loaded = false;
}

TOpenResult TFakeAudioLibrary::Open(const std::string& fileName) {
    State->Record("Open", {fileName});
    State->OpensTried.push_back(fileName);
    State->EndPlayer(); // the recording open before ends
    // EndPlayer has to run before this, or the old recording's handler would be lost unposted. A
    // failed Open therefore still ends the old recording and leaves an empty player at position 0.
    State->Player = TFakeAudioPlayer{};
    State->PositionSeconds = 0;
    if (!State->Loaded || !State->PlayerWorks) return TOpenResult::NoPlayer;
    if (State->FailingFiles.count(fileName)) return TOpenResult::Unplayable;
    auto length = State->FileLengths.find(fileName);
    State->Player.Exists = true;
    State->Player.File = fileName;
    State->Player.LengthSeconds = length != State->FileLengths.end() ? length->second : State->LengthSeconds;
    State->Player.Gain = State->Gain;
    return TOpenResult::Opened;
}

bool TFakeAudioLibrary::StartOutput() {
    State->Record("StartOutput", {});
    // A failure leaves the recording open but without output, so a following Play ends it
    // immediately.
    if (!State->Player.Exists || State->NoDevice) return false;
    State->Player.Output = true;
    return true;
}

void TFakeAudioLibrary::OnEnd(std::function<void()> onEnd) {
    State->Record("OnEnd");
    // Register after Open, which starts with a fresh player; without an open recording the handler
    // is dropped.
    if (State->Player.Exists) State->Player.OnEnd = std::move(onEnd);
}

int32_t TFakeAudioLibrary::SampleRate() const {
    return State->SampleRate;
}

int64_t TFakeAudioLibrary::LengthSamples() const {
    return State->LengthSamples();
}

int64_t TFakeAudioLibrary::PositionSamples() {
    return std::llround(State->PositionSeconds * State->SampleRate);
}

void TFakeAudioLibrary::Seek(int64_t sample) {
    State->Record("Seek", {std::to_string(sample)});
    State->Seeks.push_back(sample);
    // The position is not clamped: a seek past the end finishes nothing until the next
    // AdvanceSeconds. The test on the rate avoids dividing by zero.
    if (State->SampleRate > 0) State->PositionSeconds = double(sample) / State->SampleRate;
}

// Without its output a recording has nowhere to go: like the real one, it ends at once.
void TFakeAudioLibrary::Play() {
    State->Record("Play");
    if (!State->Player.Exists) return;
    State->Player.Started = true;
    if (!State->Player.Output) State->EndPlayer();
}

void TFakeAudioLibrary::Pause() {
    State->Record("Pause");
    if (State->Player.Exists) State->Player.Paused = true;
}

void TFakeAudioLibrary::Resume() {
    State->Record("Resume");
    if (State->Player.Exists) State->Player.Paused = false;
}

void TFakeAudioLibrary::Stop() {
    State->Record("Stop");
    // The clock stays where it was, unlike in FinishPlayback.
    State->EndPlayer();
}

void TFakeAudioLibrary::SetVolume(float gain) {
    // std::to_string writes six decimals, so a gain of 0.5 is logged as "SetVolume(0.500000)".
    State->Record("SetVolume", {std::to_string(gain)});
    State->Gain = gain;
    if (State->Player.Exists) State->Player.Gain = gain;
}

} // namespace vdp::test
