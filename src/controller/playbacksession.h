#pragma once
// The playback session: the player, which recording plays and which comes next, its status, and
// playlist play (the playlist that plays, its loaded entries, the step from one to the next).

#include "audio/uos.h"
#include "songs/songpage.h"
#include "xmlstore/xmlnode.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vdp {

class TAudioLibrary;
class TPlatform;
class TVdMedia;
class TVdPlaylist;
class TVdSetup;
class TVdSong;
class TVdView;

class TPlaybackSession {
public:
    // The shuffled orders take their random numbers from `platform`.
    TPlaybackSession(std::unique_ptr<TAudioLibrary> audio, TVdView& view, TVdSetup& setup,
                     TPlatform& platform);
    ~TPlaybackSession();
    TPlaybackSession(const TPlaybackSession&) = delete;
    TPlaybackSession& operator=(const TPlaybackSession&) = delete;

    // A playlist recording that starts while "Auto-view playlist songs" is on shows its song.
    std::function<void(TVdSong* song)> OnShowSong;
    // What plays changed: the window caption follows.
    std::function<void()> OnCaption;

    // Starts the chosen next recording (or the current one again) when its file is on disk.
    void Play();
    // Plays `media` alone, outside any playlist.
    void PlayAlone(TVdMedia* media);
    void TogglePause();
    // Stops playback; a stop by the user also ends playlist play.
    void Stop(bool byUser);
    int32_t GetPlayPos();
    int32_t SongLen();
    // Seeks to `fraction` of the recording while it plays.
    void TrackClick(double fraction);
    // Moves the recording that plays or is paused by `deltaMs` (clamped to the recording).
    void SeekBy(int32_t deltaMs);
    // Moves the playing or paused recording to `ms` from its start (within its length).
    void SeekTo(int64_t ms);
    // The loudness, 0 to 100, kept in the settings (saved with them).
    int32_t Volume() const { return FPlayer->Volume(); }
    void SetVolume(int32_t percent);
    // "m:ss / m:ss" (elapsed / total) while a recording plays or is paused; empty otherwise.
    std::string TimeText();

    TPlayStatus PlayStatus() const { return FPlayStatus; }
    bool IsPlaying(bool includePaused) const;
    // `media` is the recording that plays (or, with `includePaused`, is paused).
    bool MediaIsPlaying(const TVdMedia* media, bool includePaused) const;
    TVdMedia* PlayingMedia() const { return FPlayingMedia; }
    TVdMedia* NextMedia() const { return FNextMedia; }
    // Chooses what the next Play starts, outside any playlist; does not start it.
    void ChooseNext(TVdMedia* media);
    // Chooses `media` as the next recording and lets its next start continue at `ms` (once).
    void PrepareResume(TVdMedia* media, int32_t ms);
    // Where the next start of `media` continues, in ms; 0 when it starts at the beginning.
    int32_t ResumeAt(const TVdMedia* media) const { return media && media == FResumeMedia ? FResumeMs : 0; }
    // Player reports are ignored while a recording is being opened.
    bool Loading() const { return FLoadingCount > 0; }
    TUos& Player() { return *FPlayer; }

    // Why `media` could not be played the last time it was tried; empty when it played or was
    // never tried.
    std::string PlayFailure(const TVdMedia* media) const;
    // Forgets every such mark (the recordings are about to change).
    void ForgetPlayFailures() { FPlayFailures.clear(); }

    // --- playlist play
    TVdPlaylist* PlayingPlaylist() const { return FPlayingPlaylist; }
    // The playlist entry's recording that plays or played last.
    TXMLNode* PlaylistMedia() const { return FPlaylistMedia; }
    // The playable recordings of the playing playlist, as last loaded.
    const TXMLNodeList& PlaylistItems() const { return FPlaylistItems; }
    // Plays `playlist` from its first playable entry.
    void PlayAll(TVdPlaylist* playlist);
    // Plays one entry of `open` (the open playlist); a playlist already playing stays the one
    // that continues.
    void PlayEntry(TVdMedia* media, TVdPlaylist* open);
    // Steps through the playing playlist: 1 next, -1 previous, 0 first; stops at its end.
    bool PlaylistNext(int direction);
    int FindNextPlaylistIndex(int direction);
    TVdMedia* FindNextPlaylistMedia(int direction);
    bool CanNaviPlaylist(int direction);
    // Ends playlist play; the recording that plays goes on alone.
    void ClearMediaList();

private:
    friend class TLoading;
    void SetPlayStatus(TPlayStatus status);
    void UOSOnStatus(TUos& sender);
    // Loading has ended: a report that came meanwhile is acted on now.
    void AfterLoading();
    // With shuffle on: the order holds exactly the playlist's playable recordings; a change of
    // them makes a new order that starts with the entry that plays.
    void KeepShuffleOrder();
    void Reshuffle(const TXMLNode* first, const TXMLNode* notFirst);
    int ShuffledIndex(int direction);
    // Marks the recording that failed to open (a missing sound device keeps it chosen, so the
    // next Play tries again) and gives the reason.
    std::string OpenFailed();

    TVdView& FView;
    TVdSetup& FSetup;
    TPlatform& FPlatform;
    std::unique_ptr<TUos> FPlayer;
    TPlayStatus FPlayStatus = plNone;
    TVdMedia* FPlayingMedia = nullptr;
    TVdMedia* FNextMedia = nullptr;
    int32_t FLoadingCount = 0;
    TVdPlaylist* FPlayingPlaylist = nullptr;
    TXMLNode* FPlaylistMedia = nullptr;
    TXMLNodeList FPlaylistItems;
    // The order a shuffled playlist plays in (its playable recordings); empty while not shuffled.
    std::vector<TVdMedia*> FShuffleOrder;
    // A player report arrived while loading; acted on once loading ends.
    bool FReportWhileLoading = false;
    std::map<const TVdMedia*, std::string> FPlayFailures;
    const TVdMedia* FResumeMedia = nullptr;
    int32_t FResumeMs = 0;
};

} // namespace vdp
