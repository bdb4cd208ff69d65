#pragma once
// The one controller: owns the song database, the settings, the player and the download queue;
// carries out command links; tells the window what to reload through OnUpdateUI.
// Everything here runs on the main thread.

#include "audio/uos.h"
#include "controller/uicodes.h"
#include "layout/vdsetup.h"
#include "playlists/vdplaylists.h"
#include "songs/vddata.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vdp {

class TVdUpdater;
struct TUpdateRun;

// Where the controller keeps its files; filled from the environment by default, or by tests.
struct TVdPaths {
    std::u16string AppSupport; // per-user application data folder, with a trailing "/"
    std::u16string ShippedDb;  // the database shipped with the program
    std::u16string ProgramDir; // the running program's folder (downloads of a new version), with "/"
};
TVdPaths DefaultPaths();

class TVdAdmin {
public:
    using TOnUpdateUI = std::function<void(int32_t code, int64_t a, int64_t b, const std::string& text)>;

    // Creates folders, player (over `audio`) and documents; see InitStuff.
    TVdAdmin(const TVdPaths& paths, std::unique_ptr<TAudioLibrary> audio);
    ~TVdAdmin();
    TVdAdmin(const TVdAdmin&) = delete;
    TVdAdmin& operator=(const TVdAdmin&) = delete;

    // --- life cycle and folders (vdadmin.cpp)
    void InitStuff();
    void CloseQuery();
    std::u16string DirVdp() const;
    std::u16string DirData() const;
    std::u16string DirMedia() const;
    std::u16string DataFileName() const;
    std::u16string SetupFileName() const;

    // --- commands and notifications (commands.cpp)
    int32_t DoCmd(const std::string& link);
    void UpdateUI(int32_t code, int64_t a = 0, int64_t b = 0, const std::string& text = "");
    void SetAppStatus(TAppStatus status);
    void Busy(bool on);
    bool IsBusy() const { return BusyCount > 0; }
    bool Loading() const { return LoadingCount > 0; }
    bool OnEsc();
    bool Confirm(const std::string& message);
    // op 0: remove, 1: add once, 2: index or -1.
    int32_t CmdErrorList(TVdMedia* media, int op);
    void UpdateFormCaption();
    void ExportToFile(const std::string& name);

    // --- history (history.cpp)
    void SetSelSong(TVdSong* song);
    std::string SelSongID() const;
    void ViewSong(TVdSong* song);
    void ShowHelp() { ViewSong(nullptr); }
    void ViewPlayingSong();
    void HistoryLoad();
    void HistoryAdd(TVdSong* song);
    bool HistoryCanBack() const;
    bool HistoryCanSucc() const;
    bool HistoryGoBack();
    bool HistoryGoSucc();
    void SessionSave();
    void SessionRestore();
    std::string Intro() const;
    TVdSong* FindSong(const std::string& id);

    // --- song page (songs/songpage.cpp)
    std::string SongHeadHTML();
    std::string SongBodyHTML();

    // --- playlists (playlists/playlistops.cpp)
    TVdPlaylist* GetOpenPlaylist();
    void AddToPlaylist(TVdMedia* media);
    int FindNextPlaylistIndex(int direction);
    TVdMedia* FindNextPlaylistMedia(int direction);
    bool PlaylistNext(int direction);
    bool CanNaviPlaylist(int direction);
    void DoPlaylistOperation(const std::string& op);
    void ClearMediaList();
    std::string PlaylistHTMLA();

    // --- playback (playback.cpp)
    void Play();
    void TogglePause();
    void Stop(bool byUser);
    int32_t GetPlayPos();
    int32_t SongLen();
    void TrackClick(double fraction);
    bool IsPlaying(bool includePaused) const;
    void SetPlayStatus(TPlayStatus status);
    void UOSOnStatus(TUos& sender);
    bool CanOpenMediaSong() const;
    bool CanPlaylistMediaSong() const;
    bool MediaIsPlaying(const TVdMedia* media, bool includePaused) const;

    // --- song-data and program updates (net/update.cpp)
    void DoUpdate(const std::string& what);
    void UpdateSongData(TUpdateRun& run);
    void ForgetRecordings();

    // --- program update (net/updater.cpp)
    TVdUpdater& Updater();
    std::u16string UpdaterFileName() const;
    void CheckLatest();
    void DownloadLatest();

    // --- downloads (downloads.cpp)
    void DownloadSong(TVdMedia* media, bool openInBrowser);
    int QueuedDL(const TVdMedia* media) const;
    bool IsDownloadPending() const;
    TDownloadStatus DownloadStatus(const TVdMedia* media) const;
    void DownloadNext();

    // --- fields
    std::unique_ptr<TXMLNodeList> DownloadQueue;
    int32_t LoadingCount = 0;
    bool Closing = false;
    TAppStatus AppStatus = asStarting;
    TVdMedia* DownloadingMedia = nullptr;
    int32_t BusyCount = 0;
    TXMLNode* PlaylistMedia = nullptr;
    TXMLNodeList PlaylistItems;
    TXMLNodeList ErrorList;
    TVdPlaylist* PlayingPlaylist = nullptr;
    bool UseTestServer = false;
    TVdSong* LastSong = nullptr;
    TVdSong* SelSong = nullptr;
    TPlayStatus PlayStatus = plNone;
    std::unique_ptr<TUos> Player;
    std::unique_ptr<TVdData> Data;
    std::unique_ptr<TVdSetup> Setup;
    TVdMedia* PlayingMedia = nullptr;
    TVdMedia* NextMedia = nullptr;
    TOnUpdateUI OnUpdateUI;
    std::vector<std::string> HistoryBack;
    std::vector<std::string> HistoryForward;

private:
    TVdPaths FPaths;
    std::unique_ptr<TVdUpdater> FUpdater;
};

// The one controller while it lives; nullptr before and after.
extern TVdAdmin* Admin;

} // namespace vdp
