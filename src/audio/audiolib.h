#pragma once
// The contract between the player (TUos) and an audio library that decodes and plays files: one
// player, one open recording at a time.
//
// All calls come from the main thread. A library that plays on a thread of its own must hand
// the end-of-play call to the main thread (TPlatform::PostToMain) and never make its playback
// thread wait for the main thread.
//
// Lengths and positions are counted in samples (one per channel group) at the open recording's
// sample rate.

#include <cstdint>
#include <functional>
#include <string>

namespace vdp {

// What came of TAudioLibrary::Open.
enum class TOpenResult {
    Opened,
    NoPlayer,   // the library cannot play anything now (not loaded, or no player to be had)
    Unplayable, // the file is not a recording the library can play
};

class TAudioLibrary {
public:
    virtual ~TAudioLibrary() = default;

    // Finds and loads whatever the library plays with; true when it can play. A library that
    // fails says why to the user itself.
    virtual bool Load() = 0;
    // Ends the open recording (its end call follows) and releases what Load took.
    virtual void Unload() = 0;

    // Opens `fileName` as the recording to play, ending the one open before (its end call
    // follows). On failure LastError says why.
    virtual TOpenResult Open(const std::string& fileName) = 0;
    // Opens the default sound device for the open recording; false when there is none to be had
    // (LastError says why). A recording started without it ends at once.
    virtual bool StartOutput() = 0;
    // Called once, on the main thread, when the open recording ends for any reason: played to
    // its end, stopped, replaced by the next Open, or unloaded.
    virtual void OnEnd(std::function<void()> onEnd) = 0;

    // Of the open recording; 0 when none is open.
    virtual int32_t SampleRate() const = 0;
    virtual int64_t LengthSamples() const = 0;
    // What has been heard so far, or where the last Seek went.
    virtual int64_t PositionSamples() = 0;
    virtual void Seek(int64_t sample) = 0;

    // Starts the open recording; after a Pause it starts paused.
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Ends the open recording and releases the sound device.
    virtual void Stop() = 0;
    // Scales the samples of the open recording and of every later one by `gain` (0 to 1); may
    // come before Load.
    virtual void SetVolume(float gain) = 0;

    // Why the last call that failed did (words for the user; empty when it gave none).
    virtual std::string LastError() const = 0;
};

} // namespace vdp
