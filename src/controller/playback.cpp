// Playback as the rest of the program sees it: which recording plays, its status, and what
// happens when it ends.

#include "controller/vdadmin.h"

#include "util/strutil.h"

namespace vdp {

namespace {

// Raises the loading count for as long as it lives, so player reports are ignored meanwhile.
class TLoading {
public:
    explicit TLoading(int32_t& count) : FCount(count) { ++FCount; }
    ~TLoading() { --FCount; }

private:
    int32_t& FCount;
};

} // namespace

void TVdAdmin::Play() {
    TVdSong* show = nullptr;
    if (NextMedia) {
        PlayingMedia = NextMedia;
        if (Setup->GetFocusPlaylist()) show = NextMedia->Song();
        NextMedia = nullptr;
    }
    if (!PlayingMedia || !PlayingMedia->HasFile()) return;
    TLoading loading(LoadingCount);
    SetPlayStatus(plOpening);
    Player->Stop();
    Player->Play(Utf16ToUtf8(PlayingMedia->FileNameW(false)));
    if (Player->Status != usPlaying) {
        // The file could not be opened (damaged, not an MP3, no sound device): say so on the
        // page instead of showing a recording that plays while nothing sounds.
        SetPlayStatus(plFinished);
        UpdateFormCaption();
        return;
    }
    PlayStatus = plStarted;
    SetPlayStatus(plPlaying);
    if (show) ViewSong(show);
    UpdateFormCaption();
}

void TVdAdmin::TogglePause() {
    if (PlayStatus == plPlaying) {
        Player->Pause();
        SetPlayStatus(plPaused);
    } else if (PlayStatus == plPaused) {
        Player->Unpause();
        SetPlayStatus(plPlaying);
    }
}

void TVdAdmin::Stop(bool byUser) {
    if (byUser) PlayingPlaylist = nullptr;
    NextMedia = nullptr;
    PlayingMedia = nullptr;
    Player->Stop();
    SetPlayStatus(byUser ? plStoppedByUser : plStopped);
}

int32_t TVdAdmin::GetPlayPos() {
    return Player->PositionMsec();
}

int32_t TVdAdmin::SongLen() {
    return Player->LengthMs;
}

void TVdAdmin::TrackClick(double fraction) {
    if (PlayStatus == plPlaying) Player->PlayFrom(fraction);
}

bool TVdAdmin::IsPlaying(bool includePaused) const {
    return PlayStatus == plOpening || PlayStatus == plPlaying || (includePaused && PlayStatus == plPaused);
}

void TVdAdmin::SetPlayStatus(TPlayStatus status) {
    if (status == PlayStatus) return;
    PlayStatus = status;
    UpdateUI(uiPlayStatus, status);
    UpdateUI(uiButtons);
}

void TVdAdmin::UOSOnStatus(TUos& sender) {
    if (PlayStatus == plOpening || Loading()) return;
    if (IsAvailableStatus(sender.Status)) {
        if (PlayingPlaylist)
            PlaylistNext(1);
        else
            SetPlayStatus(plFinished);
    } else if (sender.Status == usPlaying) {
        SetPlayStatus(plPlaying);
    } else if (sender.Status == usPaused) {
        SetPlayStatus(plPaused);
    }
}

bool TVdAdmin::CanOpenMediaSong() const {
    return !IsBusy() && PlayingMedia && PlayingMedia->Song() != SelSong;
}

bool TVdAdmin::CanPlaylistMediaSong() const {
    return !IsBusy() && PlayingMedia;
}

bool TVdAdmin::MediaIsPlaying(const TVdMedia* media, bool includePaused) const {
    return media && media == PlayingMedia && IsPlaying(includePaused);
}

bool TVdMedia::IsPlaying(bool includePaused) const {
    return Admin && Admin->MediaIsPlaying(this, includePaused);
}

} // namespace vdp
