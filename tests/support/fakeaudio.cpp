#include "support/fakeaudio.h"

#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace vdp::test {

namespace {

std::string Num(int64_t value) {
    return std::to_string(value);
}

} // namespace

std::string TFakeAudioCall::Text() const {
    std::string text = Name + "(";
    for (size_t i = 0; i < Args.size(); ++i)
        text += (i ? ", " : "") + Args[i];
    return text + ")";
}

bool TFakeAudioState::FinishPlayback() {
    if (!Player.Exists || !Player.Started) return false;
    PositionSeconds = Player.LengthSeconds;
    EndPlayer();
    return true;
}

void TFakeAudioState::AdvanceSeconds(double seconds) {
    if (!IsPlaying()) return;
    PositionSeconds += seconds;
    if (PositionSeconds >= Player.LengthSeconds) FinishPlayback();
}

int64_t TFakeAudioState::LengthSamples() const {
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
    if (OnCall) OnCall(Calls.back());
}

// As from the real library's playback thread, the end call goes through the main-thread queue;
// the handler is given away so it is delivered only once.
void TFakeAudioState::EndPlayer() {
    if (!Player.Exists) return;
    Player.Exists = false;
    Player.Started = false;
    Player.Paused = false;
    if (!Player.OnEnd) return;
    Platform().PostToMain(std::move(Player.OnEnd));
    Player.OnEnd = nullptr;
    ++EndCallsPosted;
}

TFakeAudioLibrary::TFakeAudioLibrary(std::shared_ptr<TFakeAudioState> state) : State(std::move(state)) {}

int32_t TFakeAudioLibrary::LoadLib(const std::string& portAudioPath, const std::string& mpg123Path) {
    State->Record("LoadLib", {portAudioPath, mpg123Path});
    State->PortAudioPath = portAudioPath;
    State->Mpg123Path = mpg123Path;
    State->Loaded = State->LoadLibResult == 0;
    return State->LoadLibResult;
}

void TFakeAudioLibrary::UnloadLib() {
    State->Record("UnloadLib", {});
    State->Loaded = false;
}

void TFakeAudioLibrary::Free() {
    State->Record("Free", {});
    State->Freed = true;
}

bool TFakeAudioLibrary::CreatePlayer(int32_t player) {
    State->Record("CreatePlayer", {Num(player)});
    if (!State->CreatePlayerResult) return false;
    State->EndPlayer(); // a running player in the slot is replaced
    State->Player = TFakeAudioPlayer{};
    State->Player.Exists = true;
    State->PositionSeconds = 0;
    ++State->PlayersCreated;
    return true;
}

int32_t TFakeAudioLibrary::AddFromFile(int32_t player, const std::string& fileName) {
    State->Record("AddFromFile", {Num(player), fileName});
    if (State->AddFromFileResult < 0 || State->FailingFiles.count(fileName)) return -1;
    auto length = State->FileLengths.find(fileName);
    State->Player.File = fileName;
    State->Player.Input = State->AddFromFileResult;
    State->Player.LengthSeconds = length != State->FileLengths.end() ? length->second : State->LengthSeconds;
    return State->AddFromFileResult;
}

void TFakeAudioLibrary::InputSetPositionEnable(int32_t player, int32_t input, int32_t enable) {
    State->Record("InputSetPositionEnable", {Num(player), Num(input), Num(enable)});
}

int32_t TFakeAudioLibrary::InputGetSampleRate(int32_t player, int32_t input) {
    State->Record("InputGetSampleRate", {Num(player), Num(input)});
    return State->SampleRate;
}

int32_t TFakeAudioLibrary::AddIntoDevOut(int32_t player, int32_t sampleRate) {
    State->Record("AddIntoDevOut", {Num(player), Num(sampleRate)});
    return State->OutputIndexResult;
}

void TFakeAudioLibrary::EndProc(int32_t player, std::function<void()> onEnd) {
    State->Record("EndProc", {Num(player)});
    State->Player.OnEnd = std::move(onEnd);
}

float TFakeAudioLibrary::InputLengthSeconds(int32_t player, int32_t input) {
    State->Record("InputLengthSeconds", {Num(player), Num(input)});
    return State->Player.LengthSeconds;
}

void TFakeAudioLibrary::LoopProcIn(int32_t player, int32_t input, std::function<void()> callback) {
    State->Record("LoopProcIn", {Num(player), Num(input)});
    State->Player.LoopProc = std::move(callback);
}

void TFakeAudioLibrary::Play(int32_t player) {
    State->Record("Play", {Num(player)});
    if (!State->Player.Exists) return;
    State->Player.Started = true;
    State->Player.Paused = false;
}

void TFakeAudioLibrary::Pause(int32_t player) {
    State->Record("Pause", {Num(player)});
    if (State->Player.Exists) State->Player.Paused = true;
}

void TFakeAudioLibrary::RePlay(int32_t player) {
    State->Record("RePlay", {Num(player)});
    if (State->Player.Exists) State->Player.Paused = false;
}

void TFakeAudioLibrary::Stop(int32_t player) {
    State->Record("Stop", {Num(player)});
    State->EndPlayer();
}

double TFakeAudioLibrary::InputPositionSeconds(int32_t player, int32_t input) {
    State->Record("InputPositionSeconds", {Num(player), Num(input)});
    return State->PositionSeconds;
}

int64_t TFakeAudioLibrary::InputLength(int32_t player, int32_t input) {
    State->Record("InputLength", {Num(player), Num(input)});
    return State->LengthSamples();
}

void TFakeAudioLibrary::InputSeek(int32_t player, int32_t input, int64_t position) {
    State->Record("InputSeek", {Num(player), Num(input), Num(position)});
    if (State->SampleRate > 0) State->PositionSeconds = double(position) / State->SampleRate;
}

} // namespace vdp::test
