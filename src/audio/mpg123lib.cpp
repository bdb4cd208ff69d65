#include "audio/mpg123lib.h"

#include "audio/decodethread.h"
#include "platform/platform.h"

#include <algorithm>

namespace vdp {

TPortAudioMpg123Library::TPortAudioMpg123Library(TPlatform& platform, TAudioLibraryFiles files)
    : FPlatform(platform), FFiles(std::move(files)) {}

TPortAudioMpg123Library::~TPortAudioMpg123Library() {
    Unload();
}

bool TPortAudioMpg123Library::Load() {
    Unload();
    std::vector<std::string> missing;
    const std::string portAudio = FindLib(FFiles.PortAudio, &missing);
    const std::string mpg123 = FindLib(FFiles.Mpg123, &missing);
    if (FMpg123.Load(mpg123, FLastError) && FPortAudio.Load(portAudio, FLastError)) return true;
    FMpg123.Unload();
    ReportLoadFailure(FLastError, missing);
    return false;
}

// The player stays silent for the rest of the run; say why once. A copy missing next to the
// program only matters now that the system's could not stand in for it.
void TPortAudioMpg123Library::ReportLoadFailure(const std::string& error,
                                                const std::vector<std::string>& missing) {
    if (FLoadReported) return;
    FLoadReported = true;
    FPlatform.ShowMessage("The audio libraries could not be loaded (" + error +
                          "); recordings cannot be played.");
    for (const std::string& path : missing)
        FPlatform.ShowMessage(path + " not found");
}

void TPortAudioMpg123Library::Unload() {
    EndPlayer();
    FPortAudio.Unload();
    FMpg123.Unload();
}

void TPortAudioMpg123Library::EndPlayer() {
    FPlayer.reset(); // stops its thread, releases the device and posts its end call
}

TOpenResult TPortAudioMpg123Library::Open(const std::string& fileName) {
    EndPlayer();
    FLastError.clear();
    if (!Loaded()) {
        FLastError = "the audio libraries are not loaded";
        return TOpenResult::NoPlayer;
    }
    auto player = std::make_unique<TPlayback>(FMpg123, FPortAudio, FPlatform);
    if (!player->OpenFile(fileName, FLastError)) return TOpenResult::Unplayable;
    player->SetPacing(FPacing);
    player->SetGain(FGain);
    FPlayer = std::move(player);
    return TOpenResult::Opened;
}

// The stream follows the file's own rate and channels. A failure is the caller's to tell
// (LastError says why).
bool TPortAudioMpg123Library::StartOutput() {
    FLastError.clear();
    if (!FPlayer) {
        FLastError = "no recording is open";
        return false;
    }
    return FPlayer->OpenOutput(FLastError);
}

void TPortAudioMpg123Library::OnEnd(std::function<void()> onEnd) {
    if (FPlayer) FPlayer->SetEndProc(std::move(onEnd));
}

int32_t TPortAudioMpg123Library::SampleRate() const {
    return FPlayer ? static_cast<int32_t>(FPlayer->SampleRate()) : 0;
}

int64_t TPortAudioMpg123Library::LengthSamples() const {
    return FPlayer ? FPlayer->LengthFrames() : 0;
}

int64_t TPortAudioMpg123Library::PositionSamples() {
    return FPlayer ? FPlayer->PositionFrames() : 0;
}

void TPortAudioMpg123Library::Seek(int64_t sample) {
    if (FPlayer) FPlayer->Seek(sample);
}

// Without an output the recording still starts: it ends at once and its end call follows.
void TPortAudioMpg123Library::Play() {
    if (FPlayer) FPlayer->Start();
}

void TPortAudioMpg123Library::Pause() {
    if (FPlayer) FPlayer->Pause();
}

void TPortAudioMpg123Library::Resume() {
    if (FPlayer) FPlayer->Resume();
}

void TPortAudioMpg123Library::Stop() {
    if (FPlayer) FPlayer->Stop();
}

void TPortAudioMpg123Library::SetVolume(float gain) {
    FGain = std::clamp(gain, 0.0f, 1.0f);
    if (FPlayer) FPlayer->SetGain(FGain);
}

std::chrono::nanoseconds TPortAudioMpg123Library::FirstBufferDelay() const {
    return FPlayer ? FPlayer->FirstBufferDelay() : std::chrono::nanoseconds(0);
}

int TPortAudioMpg123Library::PlaybackThreadId() const {
    return FPlayer ? FPlayer->ThreadId() : 0;
}

} // namespace vdp
