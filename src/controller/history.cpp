// Which song the song pane shows, the Back/Forward history, the intro page and the song that
// is shown again at the next start.

#include "controller/resources.h"
#include "controller/vdadmin.h"

#include "util/appversion.h"
#include "util/strutil.h"

#include <algorithm>

namespace vdp {

namespace {

void RemoveAll(std::vector<std::string>& list, const std::string& id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

void InsertBefore(std::string& text, const std::string& tag, const std::string& what) {
    size_t at = text.find(tag);
    if (at != std::string::npos && !what.empty()) text.insert(at, what);
}

} // namespace

void TVdAdmin::SetSelSong(TVdSong* song) {
    SelSong = song;
    if (song) LastSong = song;
}

std::string TVdAdmin::SelSongID() const {
    return SelSong ? SelSong->Name : std::string();
}

void TVdAdmin::ViewSong(TVdSong* song) {
    Busy(true);
    SetSelSong(song);
    HistoryAdd(song);
    UpdateUI(uiSongPage);
    Busy(false);
    UpdateFormCaption();
}

void TVdAdmin::ViewPlayingSong() {
    if (IsBusy() || !PlayingMedia) return;
    TVdSong* song = PlayingMedia->Song();
    if (song && song != SelSong) ViewSong(song);
}

void TVdAdmin::HistoryLoad() {
    HistoryBack.clear();
    HistoryForward.clear();
    const std::string text = Setup->Val("History", "");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) HistoryBack.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void TVdAdmin::HistoryAdd(TVdSong* song) {
    if (!song) return;
    RemoveAll(HistoryBack, song->Name);
    HistoryBack.insert(HistoryBack.begin(), song->Name);
}

bool TVdAdmin::HistoryCanBack() const {
    return !IsBusy() && HistoryBack.size() >= 2;
}
bool TVdAdmin::HistoryCanSucc() const {
    return !IsBusy() && !HistoryForward.empty();
}

TVdSong* TVdAdmin::FindSong(const std::string& id) {
    return id.empty() ? nullptr : dynamic_cast<TVdSong*>(Data->Songs()->ChildByName(id));
}

bool TVdAdmin::HistoryGoBack() {
    if (!HistoryCanBack()) return false;
    const std::string current = HistoryBack.front();
    HistoryBack.erase(HistoryBack.begin());
    RemoveAll(HistoryForward, current);
    HistoryForward.insert(HistoryForward.begin(), current);
    const std::string previous = HistoryBack.front();
    HistoryBack.erase(HistoryBack.begin());
    if (TVdSong* song = FindSong(previous))
        ViewSong(song);
    else
        UpdateUI(uiButtons);
    return true;
}

bool TVdAdmin::HistoryGoSucc() {
    if (!HistoryCanSucc()) return false;
    const std::string next = HistoryForward.front();
    HistoryForward.erase(HistoryForward.begin());
    if (TVdSong* song = FindSong(next))
        ViewSong(song);
    else
        UpdateUI(uiButtons);
    return true;
}

void TVdAdmin::SessionSave() {
    Setup->SongSave(SelSongID());
}

void TVdAdmin::SessionRestore() {
    ViewSong(dynamic_cast<TVdSong*>(Setup->SongRecover()));
}

std::string TVdAdmin::Intro() const {
    std::string text = GetRes("INTRO_HTML");
    InsertBefore(text, "<version>", AppVersion());
    InsertBefore(text, "<media_path>", Utf16ToUtf8(DirMedia()));
    return text;
}

} // namespace vdp
