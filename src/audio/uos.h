#pragma once
// The player: opens one recording at a time through the audio library and reports every
// change of its status through OnStatus.

#include "audio/audiolib.h"

#include <functional>
#include <memory>
#include <string>

namespace vdp {

enum TUosStatus : int32_t {
    usNone = 0,
    usLoadingLib = 1,
    usErrorLib = 2,
    usAvailable1 = 3, // "available" range: 3 to 8
    usAv2 = 4,        // the last recording played to its end
    usAv3 = 5,
    usAv4 = 6, // playback was stopped
    usAv5 = 7,
    usAv9 = 8,
    usOpening = 9,
    usReady = 10,
    usPlaying = 11,
    usPaused = 12,
    usStopped = 13,
};

inline bool IsAvailableStatus(TUosStatus s) {
    return s >= usAvailable1 && s <= usAv9;
}

class TUos {
public:
    // The player uses `library` (owned), which finds its own files when it loads.
    explicit TUos(std::unique_ptr<TAudioLibrary> library);
    ~TUos();
    TUos(const TUos&) = delete;
    TUos& operator=(const TUos&) = delete;

    // Loads the library once (only in usNone): usAvailable1 or, for the rest of the run, usErrorLib.
    void LoadLib();
    void UnloadLib();
    void SetStatus(TUosStatus status);
    int32_t Open(const std::string& fileName);
    int32_t Play(const std::string& fileName);
    int32_t Stop();
    int32_t Pause();
    int32_t Unpause();
    int32_t PositionMsec();
    void PlayFrom(double fraction);
    // The loudness, 0 (silent) to 100 (as recorded), for this recording and the ones after it.
    void SetVolume(int32_t percent);
    int32_t Volume() const { return FVolume; }
    void OnEndPlay();
    void ClearInfo();

    TUosStatus Status() const { return FStatus; }
    // The recording open, and its length; empty and 0 when none is.
    const std::string& FileName() const { return FFileName; }
    int32_t LengthMs() const { return FLengthMs; }
    // End calls still to come from the library: the open recording's and those it replaced.
    int32_t PendingEnds() const { return FPendingEnds; }
    // Why the last open failed, in words for the user; empty after an open that worked.
    const std::string& OpenError() const { return FOpenError; }
    // The last open failed for want of a sound device, not because of the recording.
    bool DeviceFailed() const { return FDeviceFailed; }

    std::function<void(TUos&)> OnStatus;

private:
    std::unique_ptr<TAudioLibrary> FLib;
    // Cleared when the player goes away, so a late end-of-play call finds nothing to touch.
    std::shared_ptr<bool> FAlive;
    TUosStatus FStatus = usNone;
    std::string FFileName;
    int32_t FLengthMs = 0;
    int32_t FPendingEnds = 0;
    std::string FOpenError;
    bool FDeviceFailed = false;
    int32_t FVolume = 100;

    void FailOpen(std::string reason, bool device);
};

} // namespace vdp
