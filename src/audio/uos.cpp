#include "audio/uos.h"

#include "platform/platform.h"
#include "util/exepath.h"
#include "util/files.h"
#include "util/strutil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vdp {

const char* TUos::PortAudioFile = "libportaudio.so.2";
const char* TUos::Mpg123File = "libmpg123.so.0";

namespace {

// Truncates towards zero; NaN and values beyond the 32-bit range cannot reach the cast.
int32_t TruncToInt32(double value, int32_t highest = std::numeric_limits<int32_t>::max()) {
    if (std::isnan(value)) return 0;
    value = std::clamp(value, double(std::numeric_limits<int32_t>::min()), double(highest));
    return static_cast<int32_t>(value);
}

bool IsPlayingOrPaused(TUosStatus s) {
    return s == usPlaying || s == usPaused;
}

// With the library's own words, when it gave any.
std::string WithReason(const std::string& what, const std::string& reason) {
    return reason.empty() ? what : what + ": " + reason;
}

} // namespace

TUos::TUos(std::unique_ptr<TAudioLibrary> library)
    : FLib(std::move(library)), FAlive(std::make_shared<bool>(true)) {
    if (!FLib) throw std::invalid_argument("TUos needs an audio library");
}

TUos::~TUos() {
    *FAlive = false;
    UnloadLib();
    FLib->Free();
}

// Next to the program first (a bundled copy wins); otherwise the bare name goes to the dynamic
// loader, which searches the system. A missing bundled copy only matters if loading then fails.
std::string TUos::FindLib(const std::string& name) {
    const std::u16string fullPath = ExeDir() + Utf8ToUtf16(name);
    if (FileExists_W(fullPath)) return Utf16ToUtf8(fullPath);
    FMissingLibs.push_back(Utf16ToUtf8(fullPath));
    return name;
}

void TUos::LoadLib() {
    if (Status != usNone) return;
    SetStatus(usLoadingLib);
    FMissingLibs.clear();
    const std::string portAudio = FindLib(PortAudioFile);
    const std::string mpg123 = FindLib(Mpg123File);
    if (FLib->LoadLib(portAudio, mpg123) == 0) {
        SetStatus(usAvailable1);
        return;
    }
    ReportMissingLibs();
    SetStatus(usErrorLib);
}

// One message per missing file, and never again in this run.
void TUos::ReportMissingLibs() {
    if (FMissingReported) return;
    FMissingReported = true;
    for (const std::string& path : FMissingLibs)
        Platform().ShowMessage(path + " not found");
}

void TUos::UnloadLib() {
    FLib->UnloadLib();
    Status = usNone; // shutting down: nobody is told
}

void TUos::SetStatus(TUosStatus status) {
    if (status == Status) return;
    Status = status;
    if (OnStatus) OnStatus(*this);
}

int32_t TUos::Open(const std::string& fileName) {
    LoadLib();
    OpenError.clear();
    DeviceFailed = false;
    if (Status < usAvailable1 || !FileExists_W(Utf8ToUtf16(fileName))) return 0;
    FileName = fileName;
    SetStatus(usOpening);
    PlayerIndex = 0;
    if (!FLib->CreatePlayer(PlayerIndex)) {
        FailOpen(WithReason("The player could not be started", FLib->LastError()), false);
        return 0;
    }
    InputIndex = FLib->AddFromFile(PlayerIndex, fileName);
    if (InputIndex < 0) {
        FailOpen(WithReason("The recording cannot be played", FLib->LastError()), false);
        return 0;
    }
    FLib->InputSetPositionEnable(PlayerIndex, InputIndex, 1);
    const int32_t sampleRate = FLib->InputGetSampleRate(PlayerIndex, InputIndex);
    OutputIndex = FLib->AddIntoDevOut(PlayerIndex, sampleRate);
    // Without an output nothing would sound: a failed open, not a recording that "plays".
    if (OutputIndex < 0) {
        FailOpen(WithReason("No sound device could be opened", FLib->LastError()), true);
        return 0;
    }
    ++PendingEnds;
    // The end call may arrive after this player is gone; the shared flag tells.
    FLib->EndProc(PlayerIndex, [alive = FAlive, this] {
        if (*alive) OnEndPlay();
    });
    LengthMs = TruncToInt32(FLib->InputLengthSeconds(PlayerIndex, InputIndex) * 1000.0f);
    SetStatus(usReady);
    return 0;
}

// Back to "available", so the next Play can open again instead of the player going silent.
void TUos::FailOpen(std::string reason, bool device) {
    ClearInfo();
    OutputIndex = -1;
    OpenError = std::move(reason);
    DeviceFailed = device;
    SetStatus(usAv4);
}

int32_t TUos::Play(const std::string& fileName) {
    if (Status == usPaused) return Unpause();
    if (Status == usNone) LoadLib();
    if (IsAvailableStatus(Status)) Open(fileName);
    if (Status != usReady) return 0;
    FLib->LoopProcIn(PlayerIndex, InputIndex, [] {}); // the per-buffer hook has no work here
    FLib->Play(PlayerIndex);
    SetStatus(usPlaying);
    return 0;
}

int32_t TUos::Stop() {
    if (!IsPlayingOrPaused(Status)) return 0;
    FLib->Stop(PlayerIndex);
    SetStatus(usAv4);
    return 0;
}

int32_t TUos::Pause() {
    if (Status != usPlaying) return 0;
    FLib->Pause(PlayerIndex);
    SetStatus(usPaused);
    return 0;
}

int32_t TUos::Unpause() {
    if (Status != usPaused) return 0;
    FLib->RePlay(PlayerIndex);
    SetStatus(usPlaying);
    return 0;
}

// At least 1 while a recording is open, so callers can tell "at the start" from "nothing".
int32_t TUos::PositionMsec() {
    if (!IsPlayingOrPaused(Status)) return 0;
    const double seconds = FLib->InputPositionSeconds(PlayerIndex, InputIndex);
    return TruncToInt32(seconds * 1000.0, std::numeric_limits<int32_t>::max() - 1) + 1;
}

// Loudness follows the square of the setting, closer to how the ear hears it than a straight line.
void TUos::SetVolume(int32_t percent) {
    FVolume = std::clamp(percent, 0, 100);
    const float share = float(FVolume) / 100.0f;
    FLib->SetVolume(PlayerIndex, share * share);
}

void TUos::PlayFrom(double fraction) {
    if (!IsPlayingOrPaused(Status)) return;
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const int64_t length = FLib->InputLength(PlayerIndex, InputIndex);
    const auto target = static_cast<int64_t>(std::llround(static_cast<double>(length) * fraction));
    FLib->InputSeek(PlayerIndex, InputIndex, target);
}

// Only the end call that brings the count to 0 is the current recording's; earlier ones belong
// to players that a newer one replaced.
void TUos::OnEndPlay() {
    --PendingEnds;
    if (PendingEnds > 0) return;
    ClearInfo();
    SetStatus(usAv2);
}

void TUos::ClearInfo() {
    PlayerIndex = 0;
    InputIndex = -1;
    FileName.clear();
    LengthMs = 0;
}

} // namespace vdp
