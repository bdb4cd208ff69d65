// Which song the song pane shows, the Back/Forward history, the intro page and the song that
// is shown again at the next start.

#include "controller/resources.h"
#include "controller/vdadmin.h"

#include "util/appversion.h"
#include "util/strutil.h"

namespace vdp {

namespace {

void InsertBefore(std::string& text, const std::string& tag, const std::string& what) {
    size_t at = text.find(tag);
    if (at != std::string::npos && !what.empty()) text.insert(at, what);
}

} // namespace

void TVdAdmin::SetSelSong(TVdSong* song) {
    FSelSong = song;
    if (song) FLastSong = song;
}

std::string TVdAdmin::SelSongID() const {
    return FSelSong ? FSelSong->Name : std::string();
}

void TVdAdmin::ViewSong(TVdSong* song) {
    Busy(true);
    SetSelSong(song);
    if (song) FHistory.Add(song->Name);
    FView.SongPageChanged();
    Busy(false);
    UpdateFormCaption();
}

void TVdAdmin::ViewPlayingSong() {
    TVdMedia* playing = FPlayback->PlayingMedia();
    if (IsBusy() || !playing) return;
    TVdSong* song = playing->Song();
    if (song && song != FSelSong) ViewSong(song);
}

bool TVdAdmin::HistoryCanBack() const {
    return !IsBusy() && FHistory.CanBack();
}

bool TVdAdmin::HistoryCanSucc() const {
    return !IsBusy() && FHistory.CanForward();
}

TVdSong* TVdAdmin::FindSong(const std::string& id) {
    return id.empty() ? nullptr : dynamic_cast<TVdSong*>(FData->Songs()->ChildByName(id));
}

bool TVdAdmin::HistoryGoBack() {
    if (!HistoryCanBack()) return false;
    if (TVdSong* song = FindSong(FHistory.StepBack()))
        ViewSong(song);
    else
        FView.ButtonsChanged();
    return true;
}

bool TVdAdmin::HistoryGoSucc() {
    if (!HistoryCanSucc()) return false;
    if (TVdSong* song = FindSong(FHistory.StepForward()))
        ViewSong(song);
    else
        FView.ButtonsChanged();
    return true;
}

void TVdAdmin::SessionSave() {
    FSetup->SongSave(SelSongID());
}

void TVdAdmin::SessionRestore() {
    ViewSong(dynamic_cast<TVdSong*>(FSetup->SongRecover()));
}

std::string TVdAdmin::Intro() const {
    std::string text = GetRes("INTRO_HTML");
    InsertBefore(text, "<version>", AppVersion());
    InsertBefore(text, "<media_path>", Utf16ToUtf8(DirMedia()));
    return text;
}

} // namespace vdp
