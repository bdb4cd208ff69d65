#include "audio/mpg123lib.h"

#include "audio/decodethread.h"
#include "platform/platform.h"

#include <algorithm>

namespace vdp {

TPortAudioMpg123Library::TPortAudioMpg123Library() = default;

TPortAudioMpg123Library::~TPortAudioMpg123Library() {
    UnloadLib();
}

int32_t TPortAudioMpg123Library::LoadLib(const std::string& portAudioPath, const std::string& mpg123Path) {
    UnloadLib();
    std::string error;
    if (FMpg123.Load(mpg123Path, error) && FPortAudio.Load(portAudioPath, error)) return 0;
    FMpg123.Unload();
    // The player stays silent for the rest of the run; say why once.
    if (!FLoadReported) {
        FLoadReported = true;
        Platform().ShowMessage("The audio libraries could not be loaded (" + error +
                               "); recordings cannot be played.");
    }
    return -1;
}

void TPortAudioMpg123Library::UnloadLib() {
    EndPlayer();
    FPortAudio.Unload();
    FMpg123.Unload();
}

void TPortAudioMpg123Library::Free() {
    UnloadLib();
}

void TPortAudioMpg123Library::EndPlayer() {
    FPlayer.reset(); // stops its thread, releases the device and posts its end call
    FHasOutput = false;
}

bool TPortAudioMpg123Library::CreatePlayer(int32_t player) {
    EndPlayer();
    FLastError = Loaded() ? "" : "the audio libraries are not loaded";
    if (player != 0 || !Loaded()) return false;
    FPlayer = std::make_unique<TPlayback>(FMpg123, FPortAudio);
    FPlayer->SetPacing(FPacing);
    FPlayer->SetGain(FGain);
    return true;
}

int32_t TPortAudioMpg123Library::AddFromFile(int32_t player, const std::string& fileName) {
    FLastError.clear();
    if (player != 0 || !FPlayer) return -1;
    return FPlayer->OpenFile(fileName, FLastError) ? 0 : -1;
}

TPlayback* TPortAudioMpg123Library::Input(int32_t player, int32_t input) const {
    return player == 0 && input == 0 ? FPlayer.get() : nullptr;
}

int32_t TPortAudioMpg123Library::InputGetSampleRate(int32_t player, int32_t input) {
    TPlayback* p = Input(player, input);
    return p ? static_cast<int32_t>(p->SampleRate()) : 0;
}

// The stream follows the file's own rate and channels; `sampleRate` is that same rate. A failure
// is the caller's to tell (LastError says why).
int32_t TPortAudioMpg123Library::AddIntoDevOut(int32_t player, int32_t sampleRate) {
    FLastError.clear();
    if (player != 0 || !FPlayer) return -1;
    FHasOutput = FPlayer->OpenOutput(FLastError);
    return FHasOutput ? 0 : -1;
}

void TPortAudioMpg123Library::SetVolume(int32_t player, float gain) {
    if (player != 0) return;
    FGain = std::clamp(gain, 0.0f, 1.0f);
    if (FPlayer) FPlayer->SetGain(FGain);
}

void TPortAudioMpg123Library::EndProc(int32_t player, std::function<void()> onEnd) {
    if (player == 0 && FPlayer) FPlayer->SetEndProc(std::move(onEnd));
}

float TPortAudioMpg123Library::InputLengthSeconds(int32_t player, int32_t input) {
    TPlayback* p = Input(player, input);
    if (!p || p->SampleRate() <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(p->LengthFrames()) / static_cast<double>(p->SampleRate()));
}

// Without an output the player still starts: it ends at once and its end call follows.
void TPortAudioMpg123Library::Play(int32_t player) {
    if (player == 0 && FPlayer) FPlayer->Start(Platform());
}

void TPortAudioMpg123Library::Pause(int32_t player) {
    if (player == 0 && FPlayer) FPlayer->Pause();
}

void TPortAudioMpg123Library::RePlay(int32_t player) {
    if (player == 0 && FPlayer) FPlayer->Resume();
}

void TPortAudioMpg123Library::Stop(int32_t player) {
    if (player == 0 && FPlayer) FPlayer->Stop();
}

double TPortAudioMpg123Library::InputPositionSeconds(int32_t player, int32_t input) {
    TPlayback* p = Input(player, input);
    if (!p || p->SampleRate() <= 0) return 0.0;
    return static_cast<double>(p->PositionFrames()) / static_cast<double>(p->SampleRate());
}

int64_t TPortAudioMpg123Library::InputLength(int32_t player, int32_t input) {
    TPlayback* p = Input(player, input);
    return p ? p->LengthFrames() : 0;
}

void TPortAudioMpg123Library::InputSeek(int32_t player, int32_t input, int64_t position) {
    if (TPlayback* p = Input(player, input)) p->Seek(position);
}

std::chrono::nanoseconds TPortAudioMpg123Library::FirstBufferDelay() const {
    return FPlayer ? FPlayer->FirstBufferDelay() : std::chrono::nanoseconds(0);
}

int TPortAudioMpg123Library::PlaybackThreadId() const {
    return FPlayer ? FPlayer->ThreadId() : 0;
}

} // namespace vdp
