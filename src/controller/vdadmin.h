#pragma once
// The one controller and composition root: owns the song database, the settings and the parts
// that do the work (download queue, playback session, history, song-data and program update);
// carries out command links and user actions; tells the window what to reload through TVdView.
// Everything here runs on the main thread.

#include "controller/commandtable.h"
#include "controller/controller.h"
#include "controller/datalock.h"
#include "controller/downloadqueue.h"
#include "controller/history.h"
#include "controller/playbacksession.h"
#include "controller/programupdate.h"
#include "controller/server.h"
#include "controller/songdataupdate.h"
#include "controller/songspreload.h"
#include "controller/view.h"
#include "settings/vdsetup.h"
#include "songs/vddata.h"

#include <memory>
#include <string>
#include <vector>

namespace vdp {

class TAudioLibrary;

// Where the controller keeps its files and which server it asks; filled from the environment
// and the build by default, or by tests.
struct TVdPaths {
    std::u16string AppSupport; // per-user application data folder, with a trailing "/"
    std::u16string ShippedDb;  // the database shipped with the program
    std::u16string ProgramDir; // the running program's folder (downloads of a new version), with "/"
    std::string UpdateServer;  // the update server's base URL, without a trailing "/"
    std::vector<std::string> UpdateKeys; // the keys a new program's manifest must be signed with
};
TVdPaths DefaultPaths();
// The data folder the controller uses with `paths` (ends in "/").
std::u16string DataFolderOf(const TVdPaths& paths);
// The song database the controller reads with `paths` (TVdAdmin::DataFileName).
std::u16string DataFileOf(const TVdPaths& paths);

class TVdAdmin : public TRecordingMarks, public TController {
public:
    // Creates folders, player (over `audio`) and documents, loads both documents. Messages,
    // questions and the main loop's tasks go through `platform` (not owned); every transfer goes
    // through `http`; nullptr: the libcurl client.
    // `preload`, when given, holds the song database as read ahead (songspreload.h).
    TVdAdmin(TPlatform& platform, const TVdPaths& paths, std::unique_ptr<TAudioLibrary> audio,
             std::unique_ptr<THttpClient> http = nullptr, std::unique_ptr<TSongsPreload> preload = nullptr);
    ~TVdAdmin() override;
    TVdAdmin(const TVdAdmin&) = delete;
    TVdAdmin& operator=(const TVdAdmin&) = delete;

    // The window that hears the notifications (not owned); nullptr for none.
    void SetView(TVdView* view) override { FView.SetTarget(view); }
    // Another view that hears every notification after the window, such as the desktop's
    // notices (not owned); nullptr for none.
    void SetListener(TVdView* listener) override { FView.SetListener(listener); }

    // --- life cycle and folders (vdadmin.cpp)
    // The window wants to close: keeps its controls' state and saves the settings; when that
    // fails, asks whether to close anyway (false: stay open). Then stops playback and says
    // nothing more.
    bool CloseQuery() override;
    bool IsClosing() const override { return FClosing; }
    // From now on the download queue works itself off (TDownloadQueue::PaceDownloads) until the
    // window closes; the window asks for it once it is built.
    void PaceDownloads() override;
    // Makes the search keys in small steps from the main loop (about 2 ms each on a desktop), so
    // typing stays smooth while they are made and the first search costs no more than any other.
    void PrepareSearchInSteps() override;
    std::u16string DirVdp() const;
    std::u16string DirData() const;
    std::u16string DirMedia() const override;
    std::u16string DataFileName() const;
    std::u16string SetupFileName() const;
    // True when this controller is the only one on its data folder (it holds "<data>/.lock" for
    // as long as it lives). Without it the documents are never saved: another program owns them.
    bool HasDataLock() const override { return FDataLock && FDataLock->Held(); }

    TVdData& Data() override { return *FData; }
    TVdSetup& Setup() override { return *FSetup; }
    TPlatform& Platform() override { return FPlatform; }
    TPlaybackSession& Playback() { return *FPlayback; }
    TDownloadQueue& Downloads() { return *FDownloads; }
    const THistory& History() const { return FHistory; }
    TProgramUpdate& ProgramUpdate() { return *FProgramUpdate; }
    TServer& Server() { return *FServer; }

    // --- status (vdadmin.cpp)
    TAppStatus AppStatus() const override { return FAppStatus; }
    void SetAppStatus(TAppStatus status) override;
    // Brackets every user-level operation; while busy, link clicks are ignored.
    void Busy(bool on) override;
    bool IsBusy() const override { return FBusyCount > 0; }
    void UpdateFormCaption();

    // --- commands (commands.cpp, playlistcommands.cpp, updates.cpp, export.cpp)
    // Carries out a link ("cmd:word=value", or a web address to open), `keys` as they were held
    // when it was chosen (or written in front of the link: "CTRL+", then "SHIFT+"); 1 when it was one, 0 when
    // it is none, not one the page it was clicked on offers (so a link planted in song data can neither
    // change the program nor the user's data), or not one that may run while busy (commandtable.h).
    int32_t DoCmd(const std::string& link, TLinkPage page = lpProgram, TKeyModifiers keys = {}) override;
    // Escape: stops playback; false when nothing played.
    bool OnEsc() override;
    bool Confirm(const std::string& message) override;
    // Tells the user something in a notice that waits for nothing (TVdView::Notice).
    void Notice(const std::string& text) { FView.Notice(text); }
    void DownloadSong(TVdMedia* media, bool openInBrowser) override;
    // Takes `media` off the download queue, or ends its transfer.
    void CancelDownload(TVdMedia* media) override;
    TDownloadsNow DownloadsNow() const override;
    // Deletes the downloaded file of `media` (the recording stops first when it plays); its
    // playlist entries wait for the next download. Empty when done, else why not.
    std::string DeleteRecording(TVdMedia* media) override;
    // Shows the add-to-playlist window for `media` (or the recording that plays).
    void AddToPlaylist(TVdMedia* media) override;
    // Adds `media` (or the recording that plays) to the open playlist, else to the first, at once,
    // and says so in a notice (or why not).
    void AddToOpenPlaylist(TVdMedia* media) override;
    // The "update" command: the song-data update or a step of the program update.
    void DoUpdate(const std::string& what);
    void ExportToFile(const std::string& name);

    // --- playback, as the window's buttons drive it (vdadmin.cpp)
    void Stop(bool byUser) override { FPlayback->Stop(byUser); }
    void TogglePause() override { FPlayback->TogglePause(); }
    bool PlaylistNext(int direction) override { return FPlayback->PlaylistNext(direction); }
    bool IsPlaying(bool includePaused) const override { return FPlayback->IsPlaying(includePaused); }
    TPlayStatus PlayStatus() const override { return FPlayback->PlayStatus(); }
    TVdMedia* PlayingMedia() const override { return FPlayback->PlayingMedia(); }
    // The recording chosen to play next (outside a playlist); nullptr for none.
    TVdMedia* NextMedia() const override { return FPlayback->NextMedia(); }
    // Starts the chosen recording; plays `media` alone.
    void Play() override { FPlayback->Play(); }
    void PlayAlone(TVdMedia* media) override { FPlayback->PlayAlone(media); }
    // Where the recording is and how long it is, in milliseconds; "m:ss / m:ss".
    int32_t PlayPos() override { return FPlayback->GetPlayPos(); }
    int32_t SongLen() override { return FPlayback->SongLen(); }
    std::string PlayTimeText() override { return FPlayback->TimeText(); }
    // Moves the recording: to a fraction of its length (a click on the bar), by or to a time.
    void SeekToFraction(double fraction) override { FPlayback->TrackClick(fraction); }
    void SeekBy(int32_t deltaMs) override { FPlayback->SeekBy(deltaMs); }
    void SeekTo(int64_t ms) override { FPlayback->SeekTo(ms); }
    // The loudness, 0 to 100, kept in the settings.
    int32_t Volume() const override { return FPlayback->Volume(); }
    void SetVolume(int32_t percent) override { FPlayback->SetVolume(percent); }
    bool CanNaviPlaylist(int direction) const override {
        return !IsBusy() && FPlayback->CanNaviPlaylist(direction);
    }
    bool CanOpenMediaSong() const override;
    // Play/Pause, as the button, the menu, the space bar and the desktop's media controls do it:
    // pauses or resumes what plays, else starts the recording chosen next, else (`orShownSong`)
    // the shown song's first downloaded recording. False when there was nothing to do.
    bool PlayPause(bool orShownSong) override;
    // The first downloaded recording of the song on screen; nullptr when it has none.
    TVdMedia* ShownSongsRecording() const override;
    bool CanPlaylistMediaSong() const override;

    // --- the song on screen and the history (viewing.cpp)
    TVdSong* SelSong() const override { return FSelSong; }
    // The song shown last (kept when the intro page is shown).
    TVdSong* LastSong() const { return FLastSong; }
    std::string SelSongID() const override;
    void ViewSong(TVdSong* song) override;
    void ShowHelp() override { ViewSong(nullptr); }
    void ViewPlayingSong() override;
    bool HistoryCanBack() const override;
    bool HistoryCanSucc() const override;
    bool HistoryGoBack() override;
    bool HistoryGoSucc() override;
    // The song on screen is the one shown at the next start.
    void SessionSave();
    void SessionRestore() override;
    std::string ResumePoint() const;
    std::string Intro() const override;
    TVdSong* FindSong(const std::string& id) override;

    // --- pages (vdadmin.cpp)
    std::string SongHeadHTML() override;
    std::string SongBodyHTML() override;
    // A pane too narrow for the texts side by side shows them one below another (the vertical
    // style with the side-by-side order). True when it changed.
    bool SetNarrowPage(bool narrow) override;
    // A head too narrow for one row shows its recordings `columns` to a row (0: one row, as
    // designed; see TPageLayout::HeadColumns). True when it changed.
    bool SetHeadColumns(int columns) override;
    int HeadColumns() const override { return FHeadColumns; }
    // The search whose matches song pages mark (empty: none). True when it changed.
    bool SetSearchHighlight(const std::string& query) override;
    const std::string& SearchHighlight() const override { return FSearchHighlight; }
    std::string PlaylistHTMLA() override;

    // --- TRecordingMarks: what the song page shows of each recording
    TDownloadStatus DownloadStatus(const TVdMedia& media) const override;
    bool DownloadFailed(const TVdMedia& media) const override;
    std::string FailureReason(const TVdMedia& media) const override;
    TPlayStatus PlayStatusOf(const TVdMedia& media) const override;
    std::string PlayFailure(const TVdMedia& media) const override;
    int32_t ResumeAt(const TVdMedia& media) const override;

private:
    friend struct TCommandAccess;

    // `writable`: the data folder can be written; `locked`: this controller holds it (else the
    // documents are read but never written).
    void LoadDocuments(bool writable, bool locked);
    // A message for the user (nothing when empty).
    void Tell(const std::string& message);
    void SetSelSong(TVdSong* song);
    // Merged songs replace their recordings: nothing may point at one any more.
    void ForgetRecordings();

    TPlatform& FPlatform;
    TVdPaths FPaths;
    std::unique_ptr<TSongsPreload> FPreload; // until the documents are loaded
    std::unique_ptr<TDataLock> FDataLock;
    TViewRelay FView;
    std::unique_ptr<TVdData> FData;
    std::unique_ptr<TVdSetup> FSetup;
    std::unique_ptr<THttpClient> FHttp;
    std::unique_ptr<TServer> FServer;
    std::unique_ptr<TPlaybackSession> FPlayback;
    std::unique_ptr<TDownloadQueue> FDownloads;
    std::unique_ptr<TSongDataUpdate> FSongDataUpdate;
    std::unique_ptr<TProgramUpdate> FProgramUpdate;
    THistory FHistory;
    TAppStatus FAppStatus = asStarting;
    int32_t FBusyCount = 0;
    bool FClosing = false;
    bool FPreparingSearch = false;
    // Steps scheduled through the platform hold it weakly, and do nothing once it is gone.
    std::shared_ptr<TVdAdmin*> FAlive = std::make_shared<TVdAdmin*>(this);
    TVdSong* FSelSong = nullptr;
    std::string FSearchHighlight;
    bool FNarrowPage = false;
    int FHeadColumns = 0;
    TVdSong* FLastSong = nullptr;
};

} // namespace vdp
