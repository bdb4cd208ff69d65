#pragma once
// What the window asks of the controller: its verbs and queries, and the two documents it shows
// (the songs and the settings). TVdAdmin is the controller; window tests may give the window a
// fake instead. Nothing here hands out a part of the controller.

#include "controller/commandtable.h"
#include "controller/view.h"
#include "songs/songpage.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vdp {

class TPlatform;
class TVdData;
class TVdMedia;
class TVdSetup;
class TVdSong;

// The downloads as a list shows them: the recording being fetched (nullptr for none), the queue
// in order, and the recordings whose last download failed that are neither queued again nor on
// disk, each with why.
struct TDownloadsNow {
    const TVdMedia* Fetching = nullptr;
    std::vector<const TVdMedia*> Queued;
    std::vector<std::pair<const TVdMedia*, std::string>> Failed;
};

class TController {
public:
    virtual ~TController() = default;

    // --- the documents
    virtual TVdData& Data() = 0;
    virtual TVdSetup& Setup() = 0;
    // The desktop that the controller asks and tells, and whose main loop it runs in.
    virtual TPlatform& Platform() = 0;

    // --- life cycle
    // The window that hears the notifications (not owned); nullptr for none.
    virtual void SetView(TVdView* view) = 0;
    // Another view that hears every notification after the window, such as the desktop's
    // notices (not owned); nullptr for none.
    virtual void SetListener(TVdView* listener) = 0;
    // The window wants to close: keeps its controls' state and saves the settings; when that
    // fails, asks whether to close anyway (false: stay open). Then stops playback and says
    // nothing more.
    virtual bool CloseQuery() = 0;
    virtual bool IsClosing() const = 0;
    // From now on the download queue works itself off until the window closes.
    virtual void PaceDownloads() = 0;
    // Makes the search keys in small steps from the main loop, so typing stays smooth while they
    // are made and the first search costs no more than any other.
    virtual void PrepareSearchInSteps() = 0;
    virtual std::u16string DirMedia() const = 0;
    // True when this controller is the only one on its data folder; without it the documents are
    // never saved.
    virtual bool HasDataLock() const = 0;

    // --- status
    virtual TAppStatus AppStatus() const = 0;
    virtual void SetAppStatus(TAppStatus status) = 0;
    // Brackets every user-level operation; while busy, commands are ignored.
    virtual void Busy(bool on) = 0;
    virtual bool IsBusy() const = 0;

    // --- commands
    // Carries out a link ("cmd:word=value", or a web address to open), `keys` as they were held
    // when it was chosen (or written in front of the link: "CTRL+", then "SHIFT+"); 1 when it
    // was one, 0 when it is none, not one the page it was clicked on offers (so a link planted in
    // song data can neither change the program nor the user's data), or not one that may run
    // while busy (commandtable.h).
    virtual int32_t DoCmd(const std::string& link, TLinkPage page = lpProgram, TKeyModifiers keys = {}) = 0;
    // Escape: stops playback; false when nothing played.
    virtual bool OnEsc() = 0;
    virtual bool Confirm(const std::string& message) = 0;
    virtual void DownloadSong(TVdMedia* media, bool openInBrowser) = 0;
    // Takes `media` off the download queue, or ends its transfer.
    virtual void CancelDownload(TVdMedia* media) = 0;
    virtual TDownloadsNow DownloadsNow() const = 0;
    // Deletes the downloaded file of `media` (the recording stops first when it plays). Empty
    // when done, else why not.
    virtual std::string DeleteRecording(TVdMedia* media) = 0;
    // Shows the add-to-playlist window for `media` (or the recording that plays).
    virtual void AddToPlaylist(TVdMedia* media) = 0;
    // Adds `media` (or the recording that plays) to the open playlist, else to the first, at
    // once, and says so in a notice (or why not).
    virtual void AddToOpenPlaylist(TVdMedia* media) = 0;

    // --- playback
    virtual void Stop(bool byUser) = 0;
    virtual void TogglePause() = 0;
    // Play/Pause, as the button, the menu, the space bar and the desktop's media controls do it:
    // pauses or resumes what plays, else starts the recording chosen next, else (`orShownSong`)
    // the shown song's first downloaded recording. False when there was nothing to do.
    virtual bool PlayPause(bool orShownSong) = 0;
    // Starts the chosen recording; plays `media` alone.
    virtual void Play() = 0;
    virtual void PlayAlone(TVdMedia* media) = 0;
    virtual bool PlaylistNext(int direction) = 0;
    virtual bool IsPlaying(bool includePaused) const = 0;
    virtual TPlayStatus PlayStatus() const = 0;
    virtual TVdMedia* PlayingMedia() const = 0;
    // The recording chosen to play next (outside a playlist); nullptr for none.
    virtual TVdMedia* NextMedia() const = 0;
    // The first downloaded recording of the song on screen; nullptr when it has none.
    virtual TVdMedia* ShownSongsRecording() const = 0;
    // Where the recording is and how long it is, in milliseconds; "m:ss / m:ss".
    virtual int32_t PlayPos() = 0;
    virtual int32_t SongLen() = 0;
    virtual std::string PlayTimeText() = 0;
    // Moves the recording: to a fraction of its length (a click on the bar), by or to a time.
    virtual void SeekToFraction(double fraction) = 0;
    virtual void SeekBy(int32_t deltaMs) = 0;
    virtual void SeekTo(int64_t ms) = 0;
    // The loudness, 0 to 100, kept in the settings.
    virtual int32_t Volume() const = 0;
    virtual void SetVolume(int32_t percent) = 0;
    virtual bool CanNaviPlaylist(int direction) const = 0;
    virtual bool CanOpenMediaSong() const = 0;
    virtual bool CanPlaylistMediaSong() const = 0;

    // --- the song on screen and the history
    virtual TVdSong* SelSong() const = 0;
    virtual std::string SelSongID() const = 0;
    virtual void ViewSong(TVdSong* song) = 0;
    virtual void ShowHelp() = 0;
    virtual void ViewPlayingSong() = 0;
    virtual bool HistoryCanBack() const = 0;
    virtual bool HistoryCanSucc() const = 0;
    virtual bool HistoryGoBack() = 0;
    virtual bool HistoryGoSucc() = 0;
    virtual void SessionRestore() = 0;
    virtual std::string Intro() const = 0;
    virtual TVdSong* FindSong(const std::string& id) = 0;

    // --- pages
    virtual std::string SongHeadHTML() = 0;
    virtual std::string SongBodyHTML() = 0;
    virtual std::string PlaylistHTMLA() = 0;
    // A pane too narrow for the texts side by side shows them one below another. True when it
    // changed.
    virtual bool SetNarrowPage(bool narrow) = 0;
    // A head too narrow for one row shows its recordings `columns` to a row (0: one row). True
    // when it changed.
    virtual bool SetHeadColumns(int columns) = 0;
    virtual int HeadColumns() const = 0;
    // The search whose matches song pages mark (empty: none). True when it changed.
    virtual bool SetSearchHighlight(const std::string& query) = 0;
    virtual const std::string& SearchHighlight() const = 0;
};

} // namespace vdp
