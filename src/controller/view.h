#pragma once
// What the window hears from the controller: one call per notification, each synchronous (the
// window reloads the named pane at once). The window implements it; tests record the calls.

#include "songs/songpage.h"

#include <cstdint>
#include <string>

namespace vdp {

class TVdMedia;

enum TAppStatus : int32_t { asStarting = 0, asReady = 1, asUpdating = 2, asStopUpdate = 3, asClosing = 4 };

class TVdView {
public:
    virtual ~TVdView() = default;

    // The user chose to restart into the downloaded program now: the window closes.
    virtual void UpgradeNow() = 0;
    virtual void AppStatusChanged(TAppStatus status) = 0;
    // The song database changed (an update merged songs): the list and the panes reload.
    virtual void SongsChanged() = 0;
    // A page of its own in the song pane (update progress and results).
    virtual void ShowPage(const std::string& html) = 0;
    // The window caption and the application title.
    virtual void CaptionChanged(const std::string& caption, const std::string& appTitle) = 0;
    // The first Busy(true) and the last Busy(false) of a nesting.
    virtual void BusyChanged(bool busy) = 0;
    // The playlist pane (and the song head, which marks what plays) must be rebuilt.
    virtual void PlaylistsChanged() = 0;
    // The selected song changed or its page must be rebuilt.
    virtual void SongPageChanged() = 0;
    virtual void PlayStatusChanged(TPlayStatus status) = 0;
    // Only the buttons' enabled states changed.
    virtual void ButtonsChanged() = 0;

    // The download queue's length changed; the window downloads while it is above 0.
    virtual void DownloadQueueChanged(int length) = 0;
    virtual void DownloadQueued(const TVdMedia& media) = 0;
    virtual void DownloadStarted(const TVdMedia& media) = 0;
    // `stored`: the recording is on disk now; otherwise it is marked as failed.
    virtual void DownloadEnded(const TVdMedia& media, bool stored) = 0;

    // A transfer's progress: bytes received and the total (-1 when unknown), and what is fetched.
    virtual void TransferProgress(int64_t done, int64_t total, const std::string& what) = 0;
    // The transfer of `what` is over, however it ended.
    virtual void TransferEnded(const std::string& what) = 0;

    // The song-data update is over: `received` songs came in; `failed` when it stopped on an error.
    // (Its result page has been shown; only listeners that report it elsewhere need this.)
    virtual void SongDataUpdateEnded(int received, bool failed) {}
    // A recording could not be played (`reason` says why, e.g. no sound device); the status is
    // already back to not playing. Told at every failed attempt, without waiting for the user.
    virtual void PlayFailed(const TVdMedia& media, const std::string& reason) {}
    // Something the user asked for could not be done, and why, in a sentence; nothing waits for
    // an answer.
    virtual void Notice(const std::string& text) {}
};

// Hears nothing: for programs without a window, which override what they need.
class TSilentView : public TVdView {
public:
    void UpgradeNow() override {}
    void AppStatusChanged(TAppStatus) override {}
    void SongsChanged() override {}
    void ShowPage(const std::string&) override {}
    void CaptionChanged(const std::string&, const std::string&) override {}
    void BusyChanged(bool) override {}
    void PlaylistsChanged() override {}
    void SongPageChanged() override {}
    void PlayStatusChanged(TPlayStatus) override {}
    void ButtonsChanged() override {}
    void DownloadQueueChanged(int) override {}
    void DownloadQueued(const TVdMedia&) override {}
    void DownloadStarted(const TVdMedia&) override {}
    void DownloadEnded(const TVdMedia&, bool) override {}
    void TransferProgress(int64_t, int64_t, const std::string&) override {}
    void TransferEnded(const std::string&) override {}
};

// Passes every call on to the window while one is set and the controller is not closing.
class TViewRelay : public TVdView {
public:
    void SetTarget(TVdView* target) { FTarget = target; }
    // A second view that hears every call after the window (not owned; nullptr for none).
    void SetListener(TVdView* listener) { FListener = listener; }
    // After the window's close the controller still works (stops, saves) but says nothing.
    void Mute() { FMuted = true; }

    void UpgradeNow() override;
    void AppStatusChanged(TAppStatus status) override;
    void SongsChanged() override;
    void ShowPage(const std::string& html) override;
    void CaptionChanged(const std::string& caption, const std::string& appTitle) override;
    void BusyChanged(bool busy) override;
    void PlaylistsChanged() override;
    void SongPageChanged() override;
    void PlayStatusChanged(TPlayStatus status) override;
    void ButtonsChanged() override;
    void DownloadQueueChanged(int length) override;
    void DownloadQueued(const TVdMedia& media) override;
    void DownloadStarted(const TVdMedia& media) override;
    void DownloadEnded(const TVdMedia& media, bool stored) override;
    void TransferProgress(int64_t done, int64_t total, const std::string& what) override;
    void TransferEnded(const std::string& what) override;
    void SongDataUpdateEnded(int received, bool failed) override;
    void PlayFailed(const TVdMedia& media, const std::string& reason) override;
    void Notice(const std::string& text) override;

private:
    // Calls `call` on the window, then on the listener, unless muted.
    template <class F> void Each(F call) {
        if (FMuted) return;
        if (FTarget) call(*FTarget);
        if (FListener) call(*FListener);
    }

    TVdView* FTarget = nullptr;
    TVdView* FListener = nullptr;
    bool FMuted = false;
};

} // namespace vdp
