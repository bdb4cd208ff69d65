// Playback as the rest of the program sees it: which recording plays, its status, what happens
// when it ends, and playlist play.

#include "controller/playbacksession.h"

#include "controller/view.h"
#include "platform/platform.h"
#include "playlists/vdplaylists.h"
#include "settings/vdsetup.h"
#include "songs/vddata.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include <algorithm>
#include <unordered_set>

namespace vdp {

// Raises the loading count for as long as it lives. Player reports wait meanwhile: the last
// one to end lets the session look at the player again.
class TLoading {
public:
    explicit TLoading(TPlaybackSession& session) : FSession(session) { ++FSession.FLoadingCount; }
    ~TLoading() {
        if (--FSession.FLoadingCount == 0) FSession.AfterLoading();
    }
    TLoading(const TLoading&) = delete;
    TLoading& operator=(const TLoading&) = delete;

private:
    TPlaybackSession& FSession;
};

TPlaybackSession::TPlaybackSession(std::unique_ptr<TAudioLibrary> audio, TVdView& view, TVdSetup& setup,
                                   TPlatform& platform)
    : FView(view), FSetup(setup), FPlatform(platform), FPlayer(std::make_unique<TUos>(std::move(audio))) {
    FPlayer->OnStatus = [this](TUos& sender) { UOSOnStatus(sender); };
    FPlayer->SetVolume(FSetup.GetVolume());
}

void TPlaybackSession::SetVolume(int32_t percent) {
    FPlayer->SetVolume(percent);
    FSetup.SetVolume(FPlayer->Volume());
}

TPlaybackSession::~TPlaybackSession() {
    FPlaylistItems.Clear();
    FPlayer.reset();
}

void TPlaybackSession::Play() {
    TVdSong* show = nullptr;
    if (FNextMedia) {
        FPlayingMedia = FNextMedia;
        if (FSetup.GetFocusPlaylist()) show = FNextMedia->Song();
        FNextMedia = nullptr;
    }
    if (!FPlayingMedia || !FPlayingMedia->HasFile()) return;
    TLoading loading(*this);
    SetPlayStatus(plOpening);
    FPlayer->Stop();
    FPlayer->Play(Utf16ToUtf8(FPlayingMedia->FileNameW(false)));
    if (FPlayer->Status() != usPlaying) {
        // The file could not be opened (damaged, not an MP3, no sound device): nothing plays, and
        // the page and a notice say why, instead of showing a recording that plays in silence.
        const std::string reason = OpenFailed();
        TVdMedia* failed = FPlayingMedia;
        SetPlayStatus(plFinished);
        // The window handles events while it shows the new status: a Stop meanwhile ends the matter.
        if (FPlayingMedia == failed) FView.PlayFailed(*failed, reason);
        if (OnCaption) OnCaption();
        return;
    }
    FPlayFailures.erase(FPlayingMedia);
    // A recording that was playing at the last close continues where it was, once.
    if (FResumeMedia == FPlayingMedia && FResumeMs > 0 && FPlayer->LengthMs() > 0)
        FPlayer->PlayFrom(double(FResumeMs) / double(FPlayer->LengthMs()));
    FResumeMedia = nullptr;
    FResumeMs = 0;
    FPlayStatus = plStarted;
    SetPlayStatus(plPlaying);
    if (show && OnShowSong) OnShowSong(show);
    if (OnCaption) OnCaption();
}

void TPlaybackSession::PlayAlone(TVdMedia* media) {
    ClearMediaList();
    FNextMedia = media;
    Play();
}

void TPlaybackSession::ChooseNext(TVdMedia* media) {
    ClearMediaList();
    FNextMedia = media;
    FView.ButtonsChanged();
}

void TPlaybackSession::PrepareResume(TVdMedia* media, int32_t ms) {
    ChooseNext(media);
    FResumeMedia = media;
    FResumeMs = ms;
}

void TPlaybackSession::TogglePause() {
    if (FPlayStatus == plPlaying) {
        FPlayer->Pause();
        SetPlayStatus(plPaused);
    } else if (FPlayStatus == plPaused) {
        FPlayer->Unpause();
        SetPlayStatus(plPlaying);
    }
}

void TPlaybackSession::Stop(bool byUser) {
    if (byUser) FPlayingPlaylist = nullptr;
    FNextMedia = nullptr;
    FPlayingMedia = nullptr;
    FPlayer->Stop();
    SetPlayStatus(byUser ? plStoppedByUser : plStopped);
}

int32_t TPlaybackSession::GetPlayPos() {
    return FPlayer->PositionMsec();
}

int32_t TPlaybackSession::SongLen() {
    return FPlayer->LengthMs();
}

void TPlaybackSession::TrackClick(double fraction) {
    if (FPlayStatus == plPlaying) FPlayer->PlayFrom(fraction);
}

void TPlaybackSession::SeekBy(int32_t deltaMs) {
    SeekTo(int64_t(FPlayer->PositionMsec()) - 1 + deltaMs);
}

void TPlaybackSession::SeekTo(int64_t ms) {
    if (FPlayStatus != plPlaying && FPlayStatus != plPaused) return;
    const int64_t length = FPlayer->LengthMs();
    if (length <= 0) return;
    FPlayer->PlayFrom(double(std::clamp<int64_t>(ms, 0, length)) / double(length));
}

std::string TPlaybackSession::TimeText() {
    if (FPlayStatus != plPlaying && FPlayStatus != plPaused) return {};
    return MinutesSeconds(FPlayer->PositionMsec() - 1) + " / " + MinutesSeconds(FPlayer->LengthMs());
}

bool TPlaybackSession::IsPlaying(bool includePaused) const {
    return FPlayStatus == plOpening || FPlayStatus == plPlaying || (includePaused && FPlayStatus == plPaused);
}

bool TPlaybackSession::MediaIsPlaying(const TVdMedia* media, bool includePaused) const {
    return media && media == FPlayingMedia && IsPlaying(includePaused);
}

void TPlaybackSession::SetPlayStatus(TPlayStatus status) {
    if (status == FPlayStatus) return;
    FPlayStatus = status;
    FView.PlayStatusChanged(status);
    FView.ButtonsChanged();
}

std::string TPlaybackSession::OpenFailed() {
    std::string reason = FPlayer->OpenError();
    if (reason.empty()) reason = "The recording cannot be played";
    FPlayFailures[FPlayingMedia] = reason;
    // Without a sound device the recording stays the one to play: the next Play tries again.
    if (FPlayer->DeviceFailed()) FNextMedia = FPlayingMedia;
    return reason;
}

std::string TPlaybackSession::PlayFailure(const TVdMedia* media) const {
    auto it = FPlayFailures.find(media);
    return it == FPlayFailures.end() ? std::string() : it->second;
}

void TPlaybackSession::AfterLoading() {
    if (!FReportWhileLoading) return;
    FReportWhileLoading = false;
    // What the player says now counts, not what it said then: a recording that ended meanwhile
    // leaves it "available" while the session still shows it playing.
    if (FPlayStatus == plPlaying && IsAvailableStatus(FPlayer->Status())) UOSOnStatus(*FPlayer);
}

void TPlaybackSession::UOSOnStatus(TUos& sender) {
    if (FPlayStatus == plOpening || Loading()) {
        FReportWhileLoading = true;
        return;
    }
    if (IsAvailableStatus(sender.Status())) {
        // Repeat one: the recording that ended starts again, its song page left as it is.
        if (FPlayStatus == plPlaying && FSetup.GetRepeatOne() && FPlayingMedia && FPlayingMedia->HasFile()) {
            TLoading loading(*this);
            Play();
            if (FPlayStatus == plPlaying) return;
        }
        if (FPlayingPlaylist)
            PlaylistNext(1);
        else
            SetPlayStatus(plFinished);
    } else if (sender.Status() == usPlaying) {
        SetPlayStatus(plPlaying);
    } else if (sender.Status() == usPaused) {
        SetPlayStatus(plPaused);
    }
}

// ---------------------------------------------------------------- playlist play

void TPlaybackSession::PlayAll(TVdPlaylist* playlist) {
    FPlaylistMedia = nullptr;
    FPlayingPlaylist = playlist;
    PlaylistNext(0);
}

void TPlaybackSession::PlayEntry(TVdMedia* media, TVdPlaylist* open) {
    if (!FPlayingPlaylist) FPlayingPlaylist = open;
    FNextMedia = media;
    FPlaylistMedia = media;
    Play();
    FView.PlaylistsChanged();
    FView.ButtonsChanged();
}

int TPlaybackSession::FindNextPlaylistIndex(int direction) {
    if (!FPlayingPlaylist) return -1;
    if (!FPlayingMedia) direction = 0;
    FPlayingPlaylist->LoadList(FPlaylistItems);
    const int count = FPlaylistItems.Count();
    if (count == 0) return -1;
    if (FSetup.GetShufflePlaylist())
        KeepShuffleOrder();
    else
        FShuffleOrder.clear();
    if (direction == 0 || count == 1 || !FPlaylistMedia)
        return FShuffleOrder.empty() ? 0 : FPlaylistItems.IndexOf(FShuffleOrder.front());
    if (FSetup.GetShufflePlaylist()) return ShuffledIndex(direction);
    const int at = FPlaylistItems.IndexOf(FPlaylistMedia);
    const bool loop = FSetup.GetLoopPlaylist();
    if (direction > 0) return at < count - 1 ? at + 1 : (loop ? 0 : -1);
    return at > 0 ? at - 1 : (loop ? count - 1 : -1);
}

void TPlaybackSession::KeepShuffleOrder() {
    // Asked at every refresh of the buttons: one pass, not a search per entry.
    bool same = int(FShuffleOrder.size()) == FPlaylistItems.Count();
    if (same) {
        const std::unordered_set<const TXMLNode*> items(FPlaylistItems.Items().begin(),
                                                        FPlaylistItems.Items().end());
        same = std::all_of(FShuffleOrder.begin(), FShuffleOrder.end(),
                           [&items](const TVdMedia* media) { return items.count(media) > 0; });
    }
    if (!same) Reshuffle(FPlaylistMedia, nullptr);
}

// A new random order of the playable recordings, `first` in front when it is one of them; else
// anything but `notFirst` (a new round does not begin with the recording that ended the last).
void TPlaybackSession::Reshuffle(const TXMLNode* first, const TXMLNode* notFirst) {
    FShuffleOrder.clear();
    for (int i = 0; i < FPlaylistItems.Count(); ++i)
        if (auto* media = dynamic_cast<TVdMedia*>(FPlaylistItems.Get(i))) FShuffleOrder.push_back(media);
    const int n = int(FShuffleOrder.size());
    for (int i = n - 1; i > 0; --i)
        std::swap(FShuffleOrder[size_t(i)], FShuffleOrder[size_t(FPlatform.Random(i + 1))]);
    auto front = std::find(FShuffleOrder.begin(), FShuffleOrder.end(), first);
    if (front != FShuffleOrder.end())
        std::iter_swap(FShuffleOrder.begin(), front);
    else if (n > 1 && FShuffleOrder.front() == notFirst)
        std::iter_swap(FShuffleOrder.begin(), FShuffleOrder.begin() + 1 + FPlatform.Random(n - 1));
}

// Next and previous in the shuffled order; at its end a loop goes on with a new round.
int TPlaybackSession::ShuffledIndex(int direction) {
    const int count = int(FShuffleOrder.size());
    const auto it = std::find(FShuffleOrder.begin(), FShuffleOrder.end(), FPlaylistMedia);
    const int at = it == FShuffleOrder.end() ? -1 : int(it - FShuffleOrder.begin());
    const bool loop = FSetup.GetLoopPlaylist();
    int next = -1;
    if (at < 0)
        next = 0;
    else if (direction > 0)
        next = at < count - 1 ? at + 1 : (loop ? 0 : -1);
    else
        next = at > 0 ? at - 1 : (loop ? count - 1 : -1);
    return next < 0 ? -1 : FPlaylistItems.IndexOf(FShuffleOrder[size_t(next)]);
}

TVdMedia* TPlaybackSession::FindNextPlaylistMedia(int direction) {
    const int index = FindNextPlaylistIndex(direction);
    return index < 0 ? nullptr : dynamic_cast<TVdMedia*>(FPlaylistItems.Get(index));
}

// An entry that cannot be played is marked and passed over; a sound device that cannot be
// opened, or a whole round of entries that fail, ends playlist play instead of spinning.
bool TPlaybackSession::PlaylistNext(int direction) {
    TLoading loading(*this);
    TVdMedia* next = nullptr;
    if (FSetup.GetShufflePlaylist() && FPlayingPlaylist) {
        // Every start of the playlist, and every new round of a loop, plays in a new order.
        FPlayingPlaylist->LoadList(FPlaylistItems);
        KeepShuffleOrder();
        const bool newRound = direction > 0 && FSetup.GetLoopPlaylist() && !FShuffleOrder.empty() &&
                              FShuffleOrder.back() == FPlaylistMedia;
        if (direction == 0 || !FPlayingMedia || newRound) {
            Reshuffle(nullptr, newRound ? FPlaylistMedia : nullptr);
            // The new order is taken from its start.
            FPlaylistMedia = nullptr;
        }
    }
    for (int failed = 0;;) {
        next = FindNextPlaylistMedia(direction);
        FNextMedia = next;
        FPlaylistMedia = next;
        if (!next) {
            Stop(true);
            break;
        }
        Play();
        if (FPlayStatus == plPlaying) break;
        if (FPlayer->DeviceFailed()) {
            FPlayingPlaylist = nullptr;
            break;
        }
        if (++failed >= FPlaylistItems.Count()) {
            FPlayingPlaylist = nullptr;
            FNextMedia = nullptr;
            break;
        }
        if (direction == 0) direction = 1;
    }
    FView.PlaylistsChanged();
    FView.ButtonsChanged();
    return next != nullptr && FPlayStatus == plPlaying;
}

bool TPlaybackSession::CanNaviPlaylist(int direction) {
    return FPlayingPlaylist && FindNextPlaylistIndex(direction) >= 0;
}

void TPlaybackSession::ClearMediaList() {
    FPlaylistItems.Clear();
    FShuffleOrder.clear();
    FPlaylistMedia = nullptr;
    FPlayingPlaylist = nullptr;
}

} // namespace vdp
