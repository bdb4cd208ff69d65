#include "audio/uos.h"

#include "util/files.h"
#include "util/strutil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vdp {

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
}

void TUos::LoadLib() {
    if (FStatus != usNone) return;
    SetStatus(usLoadingLib);
    SetStatus(FLib->Load() ? usAvailable1 : usErrorLib);
}

void TUos::UnloadLib() {
    FLib->Unload();
    FStatus = usNone; // shutting down: nobody is told
}

void TUos::SetStatus(TUosStatus status) {
    if (status == FStatus) return;
    FStatus = status;
    if (OnStatus) OnStatus(*this);
}

int32_t TUos::Open(const std::string& fileName) {
    LoadLib();
    FOpenError.clear();
    FDeviceFailed = false;
    if (FStatus < usAvailable1 || !FileExists_W(Utf8ToUtf16(fileName))) return 0;
    FFileName = fileName;
    SetStatus(usOpening);
    switch (FLib->Open(fileName)) {
    case TOpenResult::Opened:
        break;
    case TOpenResult::NoPlayer:
        FailOpen(WithReason("The player could not be started", FLib->LastError()), false);
        return 0;
    case TOpenResult::Unplayable:
        FailOpen(WithReason("The recording cannot be played", FLib->LastError()), false);
        return 0;
    }
    // Without an output nothing would sound: a failed open, not a recording that "plays".
    if (!FLib->StartOutput()) {
        FailOpen(WithReason("No sound device could be opened", FLib->LastError()), true);
        return 0;
    }
    ++FPendingEnds;
    // The end call may arrive after this player is gone; the shared flag tells.
    FLib->OnEnd([alive = FAlive, this] {
        if (*alive) OnEndPlay();
    });
    const int32_t rate = FLib->SampleRate();
    FLengthMs = rate > 0 ? TruncToInt32(double(FLib->LengthSamples()) * 1000.0 / double(rate)) : 0;
    SetStatus(usReady);
    return 0;
}

// Back to "available", so the next Play can open again instead of the player going silent.
void TUos::FailOpen(std::string reason, bool device) {
    ClearInfo();
    FOpenError = std::move(reason);
    FDeviceFailed = device;
    SetStatus(usAv4);
}

int32_t TUos::Play(const std::string& fileName) {
    if (FStatus == usPaused) return Unpause();
    if (FStatus == usNone) LoadLib();
    if (IsAvailableStatus(FStatus)) Open(fileName);
    if (FStatus != usReady) return 0;
    FLib->Play();
    SetStatus(usPlaying);
    return 0;
}

int32_t TUos::Stop() {
    if (!IsPlayingOrPaused(FStatus)) return 0;
    FLib->Stop();
    SetStatus(usAv4);
    return 0;
}

int32_t TUos::Pause() {
    if (FStatus != usPlaying) return 0;
    FLib->Pause();
    SetStatus(usPaused);
    return 0;
}

int32_t TUos::Unpause() {
    if (FStatus != usPaused) return 0;
    FLib->Resume();
    SetStatus(usPlaying);
    return 0;
}

// At least 1 while a recording is open, so callers can tell "at the start" from "nothing".
int32_t TUos::PositionMsec() {
    if (!IsPlayingOrPaused(FStatus)) return 0;
    const int32_t rate = FLib->SampleRate();
    const double ms = rate > 0 ? double(FLib->PositionSamples()) * 1000.0 / double(rate) : 0.0;
    return TruncToInt32(ms, std::numeric_limits<int32_t>::max() - 1) + 1;
}

// Loudness follows the square of the setting, closer to how the ear hears it than a straight line.
void TUos::SetVolume(int32_t percent) {
    FVolume = std::clamp(percent, 0, 100);
    const float share = float(FVolume) / 100.0f;
    FLib->SetVolume(share * share);
}

void TUos::PlayFrom(double fraction) {
    if (!IsPlayingOrPaused(FStatus)) return;
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const int64_t length = FLib->LengthSamples();
    FLib->Seek(static_cast<int64_t>(std::llround(static_cast<double>(length) * fraction)));
}

// Only the end call that brings the count to 0 is the current recording's; earlier ones belong
// to recordings that a newer one replaced.
void TUos::OnEndPlay() {
    --FPendingEnds;
    if (FPendingEnds > 0) return;
    ClearInfo();
    SetStatus(usAv2);
}

void TUos::ClearInfo() {
    FFileName.clear();
    FLengthMs = 0;
}

} // namespace vdp
