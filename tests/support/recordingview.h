#pragma once
// A view that keeps every notification the controller sends, in order, as a note: what kind,
// its numbers, its text and the recording it names.

#include "controller/view.h"

#include <functional>
#include <string>
#include <vector>

namespace vdp {

// The kinds of notes, named after the notifications.
enum TNoteKind {
    uiUpgradeNow,
    uiAppStatus,
    uiSongsChanged,
    uiShowPage,
    uiCaption,
    uiBusy,
    uiPlaylists,
    uiSongPage,
    uiPlayStatus,
    uiButtons,
    uiDownload,
    uiProgress,
    uiSongDataEnded,
    uiPlayFailed,
    uiNotice,
};

// What a uiDownload note says (in A).
enum TDownloadNote { dlQueueLength = 1, dlStarted = 2, dlDone = 3, dlFailed = 4, dlQueued = 5 };

namespace test {

struct TNote {
    TNoteKind Code;
    int64_t A = 0, B = 0;
    // The page, the caption, or what a transfer fetches.
    std::string Text = {};
    const TVdMedia* Media = nullptr;
    // The application title of a caption note.
    std::string Text2 = {};
    bool operator==(const TNote&) const = default;
};

class TRecordingView : public TVdView {
public:
    std::vector<TNote> Notes;
    // Called with each note as it is kept.
    std::function<void(const TNote&)> OnNote;

    std::vector<TNoteKind> Codes() const;

    void UpgradeNow() override { Keep({uiUpgradeNow}); }
    void AppStatusChanged(TAppStatus status) override { Keep({uiAppStatus, status}); }
    void SongsChanged() override { Keep({uiSongsChanged}); }
    void ShowPage(const std::string& html) override { Keep({uiShowPage, 0, 0, html}); }
    void CaptionChanged(const std::string& caption, const std::string& appTitle) override {
        Keep({uiCaption, 0, 0, caption, nullptr, appTitle});
    }
    void BusyChanged(bool busy) override { Keep({uiBusy, busy ? 1 : 0}); }
    void PlaylistsChanged() override { Keep({uiPlaylists}); }
    void SongPageChanged() override { Keep({uiSongPage}); }
    void PlayStatusChanged(TPlayStatus status) override { Keep({uiPlayStatus, status}); }
    void ButtonsChanged() override { Keep({uiButtons}); }
    void DownloadQueueChanged(int length) override { Keep({uiDownload, dlQueueLength, length}); }
    void DownloadQueued(const TVdMedia& media) override { Keep({uiDownload, dlQueued, 0, "", &media}); }
    void DownloadStarted(const TVdMedia& media) override { Keep({uiDownload, dlStarted, 0, "", &media}); }
    void DownloadEnded(const TVdMedia& media, bool stored) override {
        Keep({uiDownload, stored ? dlDone : dlFailed, 0, "", &media});
    }
    void TransferProgress(int64_t done, int64_t total, const std::string& what) override {
        Keep({uiProgress, done, total, what});
    }
    void TransferEnded(const std::string& what) override { Keep({uiProgress, -1, -1, what}); }
    // A: the songs received, B: 1 when it failed.
    void SongDataUpdateEnded(int received, bool failed) override {
        Keep({uiSongDataEnded, received, failed ? 1 : 0});
    }
    // Text: the reason.
    void PlayFailed(const TVdMedia& media, const std::string& reason) override {
        Keep({uiPlayFailed, 0, 0, reason, &media});
    }
    void Notice(const std::string& text) override { Keep({uiNotice, 0, 0, text}); }

private:
    void Keep(const TNote& note) {
        Notes.push_back(note);
        if (OnNote) OnNote(Notes.back());
    }
};

} // namespace test
} // namespace vdp
