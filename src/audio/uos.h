#pragma once
// The player: opens one recording at a time through the audio library and reports every
// change of its status through OnStatus.

#include "audio/audiolib.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // The player uses `library` (owned); the library files are looked for next to the program.
    explicit TUos(std::unique_ptr<TAudioLibrary> library);
    ~TUos();
    TUos(const TUos&) = delete;
    TUos& operator=(const TUos&) = delete;

    // The folder of the program followed by `name` when that file exists; otherwise the bare
    // `name`, so the dynamic loader may still find the system's copy. The missing full path is
    // remembered and reported only if the library then fails to load.
    std::string FindLib(const std::string& name);
    // Loads the back ends once (only in usNone): usAvailable1 or, for the rest of the run, usErrorLib.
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

    int32_t PlayerIndex = 0;
    int32_t InputIndex = -1;
    int32_t OutputIndex = -1;
    int32_t LengthMs = 0;
    std::string FileName;
    TUosStatus Status = usNone;
    std::function<void(TUos&)> OnStatus;
    int32_t PendingEnds = 0;
    // Why the last open failed, in words for the user; empty after an open that worked.
    std::string OpenError;
    // The last open failed for want of a sound device, not because of the recording.
    bool DeviceFailed = false;

    // The library file names looked for next to the program.
    static const char* PortAudioFile;
    static const char* Mpg123File;

private:
    std::unique_ptr<TAudioLibrary> FLib;
    // Cleared when the player goes away, so a late end-of-play call finds nothing to touch.
    std::shared_ptr<bool> FAlive;
    // Library files not found next to the program during the current load.
    std::vector<std::string> FMissingLibs;
    bool FMissingReported = false;
    int32_t FVolume = 100;

    void ReportMissingLibs();
    void FailOpen(std::string reason, bool device);
};

} // namespace vdp
