// Which song the song pane shows, the Back/Forward history, the intro page and the song that
// is shown again at the next start.

#include "controller/resources.h"
#include "controller/vdadmin.h"

#include "util/appversion.h"
#include "util/buildconfig.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include <algorithm>
#include <climits>
#include <vector>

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
    return FSelSong ? FSelSong->Name().str() : std::string();
}

void TVdAdmin::ViewSong(TVdSong* song) {
    Busy(true);
    SetSelSong(song);
    if (song) FHistory.Add(song->Name());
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

// The recording that plays or is paused, and where: "<song>/<recording index>/<ms>"; empty
// when none does.
std::string TVdAdmin::ResumePoint() const {
    TVdMedia* media = FPlayback->PlayingMedia();
    const TVdSong* song = media ? media->Song() : nullptr;
    if (!song || !FPlayback->IsPlaying(true)) return {};
    // The player counts from 1 while a recording is open.
    return song->Name() + "/" + std::to_string(media->MyIndex()) + "/" +
           std::to_string(std::max(0, FPlayback->GetPlayPos() - 1));
}

// After CloseQuery playback has stopped: the point it kept then stands.
void TVdAdmin::SessionSave() {
    if (!FClosing) FSetup->ResumeSave(ResumePoint());
    FSetup->SongSave(SelSongID());
}

// The song shown last, and the recording that was playing then, ready to go on where it was.
void TVdAdmin::SessionRestore() {
    ViewSong(dynamic_cast<TVdSong*>(FSetup->SongRecover()));
    std::vector<std::string> parts;
    std::string point = FSetup->ResumePoint();
    for (size_t at; (at = point.find('/')) != std::string::npos; point.erase(0, at + 1))
        parts.push_back(point.substr(0, at));
    parts.push_back(point);
    if (parts.size() != 3) return;
    TXMLNode* songs = FData->Songs();
    auto* song = dynamic_cast<TVdSong*>(songs ? songs->ChildByName(parts[0]) : nullptr);
    const int index = static_cast<int>(StrToInt64(parts[1], -1));
    const int64_t ms = StrToInt64(parts[2], 0);
    TVdMedia* media = song && index >= 0 && index < song->MediaCount() ? song->GetMedia(index) : nullptr;
    if (!media || !media->HasFile() || ms <= 0 || ms > INT32_MAX) return;
    FPlayback->PrepareResume(media, static_cast<int32_t>(ms));
    FView.SongPageChanged();
}

std::string TVdAdmin::Intro() const {
    std::string text = GetRes("INTRO_HTML");
    // The songs the database holds now, an update's new ones counted.
    int songs = 0;
    if (const TXMLNode* list = FData->Songs())
        for (const TXMLNode* node : list->Items())
            songs += dynamic_cast<const TVdSong*>(node) != nullptr;
    InsertBefore(text, "<song_count>", GroupThousands(songs));
    InsertBefore(text, "<version>", AppVersion());
    InsertBefore(text, "<media_path>", Utf16ToUtf8(DirMedia()));
    // The address the "email" link copies: the deployment's own.
    InsertBefore(text, "<support_email>", HtmlEscape(config::SupportEmail));
    return text;
}

} // namespace vdp
