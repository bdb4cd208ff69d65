#pragma once
// A controller for window tests that test the window: it keeps the two documents the window
// shows (songs from the fixture's database, settings in memory), answers from scripted values and
// records every verb it is asked for, so a test sees what the window asked rather than what a
// real controller then did.
//
//     auto fake = std::make_unique<TFakeController>(shippedDb);
//     TFakeController& c = *fake;
//     TMainForm window(std::move(fake), 1.0);
//     ... press Space ...
//     c.Calls  // {"PlayPause(0)"}

#include "controller/controller.h"
#include "settings/vdsetup.h"
#include "songs/vddata.h"
#include "support/fakeplatform.h"

#include <string>
#include <vector>

namespace vdp::test {

class TFakeController : public TController {
public:
    // The songs of the database file at `db` (UTF-16 path).
    explicit TFakeController(const std::u16string& db);

    // --- what the window asked, in order: "Name(arg, ...)"
    std::vector<std::string> Calls;
    // Counts by verb name alone, whatever the arguments were.
    int CountOf(const std::string& name) const;

    // --- scripted answers
    bool BusyAnswer = false;
    // Writing this field directly changes the answer silently; SetAppStatus also tells the view.
    TAppStatus StatusAnswer = asStarting;
    bool PlayPauseAnswer = true;
    // Play, Stop and TogglePause do not touch this. Both IsPlaying and PlayStatus answer from it,
    // so they agree.
    TPlayStatus PlayStatusAnswer = plNone;
    // Not owned. ViewSong sets it and notifies the view; a direct write does not notify.
    TVdSong* Shown = nullptr;
    // Null until SetView is called, so code that notifies the view has to check it first.
    TVdView* View = nullptr; // the window, once it set itself

    TVdData& Data() override { return FData; }
    TVdSetup& Setup() override { return FSetup; }
    // The scripted desktop the window's dialogs and clock go through.
    TPlatform& Platform() override { return Desktop; }
    TFakePlatform Desktop;
    void SetView(TVdView* view) override { View = view; }
    void SetListener(TVdView*) override {}
    bool CloseQuery() override;
    bool IsClosing() const override { return FClosing; }
    void PaceDownloads() override { Record("PaceDownloads"); }
    void PrepareSearchInSteps() override { Record("PrepareSearchInSteps"); }
    std::u16string DirMedia() const override { return u"/nonexistent/media/"; }
    bool HasDataLock() const override { return true; }

    TAppStatus AppStatus() const override { return StatusAnswer; }
    void SetAppStatus(TAppStatus status) override;
    // Calls nest: after Busy(true) twice and Busy(false) once the count is 1 and IsBusy still
    // answers true. Each true needs its own false.
    void Busy(bool on) override { FBusyCount += on ? 1 : -1; }
    bool IsBusy() const override { return BusyAnswer || FBusyCount > 0; }

    int32_t DoCmd(const std::string& link, TLinkPage page = lpProgram, TKeyModifiers keys = {}) override;
    bool OnEsc() override;
    // Agrees without logging, so a test cannot see from Calls that a question was asked.
    bool Confirm(const std::string&) override { return true; }
    void DownloadSong(TVdMedia*, bool openInBrowser) override;
    // The media argument is left out of the log here and in the other media verbs, so a test can
    // tell that the verb came but not for which recording.
    void CancelDownload(TVdMedia*) override { Record("CancelDownload"); }
    TDownloadsNow DownloadsNow() const override { return {}; }
    std::string DeleteRecording(TVdMedia*) override;
    void AddToPlaylist(TVdMedia*) override { Record("AddToPlaylist"); }
    void AddToOpenPlaylist(TVdMedia*) override { Record("AddToOpenPlaylist"); }

    void Stop(bool byUser) override { Record("Stop", {byUser ? "1" : "0"}); }
    void TogglePause() override { Record("TogglePause"); }
    bool PlayPause(bool orShownSong) override;
    void Play() override { Record("Play"); }
    void PlayAlone(TVdMedia*) override { Record("PlayAlone"); }
    bool PlaylistNext(int direction) override;
    bool IsPlaying(bool includePaused) const override;
    TPlayStatus PlayStatus() const override { return PlayStatusAnswer; }
    TVdMedia* PlayingMedia() const override { return nullptr; }
    TVdMedia* NextMedia() const override { return nullptr; }
    TVdMedia* ShownSongsRecording() const override { return nullptr; }
    int32_t PlayPos() override { return 0; }
    int32_t SongLen() override { return 0; }
    std::string PlayTimeText() override { return ""; }
    // Logged without the fraction, unlike SeekBy and SeekTo, which log their milliseconds.
    void SeekToFraction(double) override { Record("SeekToFraction"); }
    void SeekBy(int32_t deltaMs) override { Record("SeekBy", {std::to_string(deltaMs)}); }
    void SeekTo(int64_t ms) override { Record("SeekTo", {std::to_string(ms)}); }
    int32_t Volume() const override { return FVolume; }
    void SetVolume(int32_t percent) override;
    bool CanNaviPlaylist(int) const override { return false; }
    bool CanOpenMediaSong() const override { return false; }
    bool CanPlaylistMediaSong() const override { return false; }

    TVdSong* SelSong() const override { return Shown; }
    std::string SelSongID() const override { return Shown ? Shown->Name() : ""; }
    void ViewSong(TVdSong* song) override;
    // Goes through ViewSong, so it is logged as "ViewSong()", clears the shown song and notifies
    // the view.
    void ShowHelp() override { ViewSong(nullptr); }
    void ViewPlayingSong() override { Record("ViewPlayingSong"); }
    bool HistoryCanBack() const override { return false; }
    bool HistoryCanSucc() const override { return false; }
    bool HistoryGoBack() override { return false; }
    bool HistoryGoSucc() override { return false; }
    void SessionRestore() override {}
    // Also the song page's body while no song is shown.
    std::string Intro() const override { return "<h1>Intro</h1>"; }
    TVdSong* FindSong(const std::string& id) override;

    std::string SongHeadHTML() override;
    std::string SongBodyHTML() override;
    std::string PlaylistHTMLA() override { return "<h2>Playlists</h2>"; }
    // Reports no change whatever is passed, and the width is not kept.
    bool SetNarrowPage(bool) override { return false; }
    bool SetHeadColumns(int columns) override;
    int HeadColumns() const override { return FHeadColumns; }
    bool SetSearchHighlight(const std::string& query) override;
    const std::string& SearchHighlight() const override { return FHighlight; }

private:
    void Record(const std::string& name, const std::vector<std::string>& args = {});

    // Declared before FSetup so that it is destroyed after it: the song source inside FSetup reads
    // FData.
    TVdData FData;
    TVdSetup FSetup;
    bool FClosing = false;
    int FBusyCount = 0;
    int32_t FVolume = 100;
    // Starts at 0, so a first SetHeadColumns(0) counts as no change and answers false.
    int FHeadColumns = 0;
    std::string FHighlight;
};

} // namespace vdp::test
