/*
 * Stands in for the controller behind a window: verbs are logged as text and answered from fields
 * the test sets, while songs and settings are real documents. Playback verbs leave
 * PlayStatusAnswer alone, so a test changes it itself. Changes of status or shown song are stored
 * first and then announced to View, if there is one.
 */
#include "support/fakecontroller.h"

#include <algorithm>

namespace vdp::test {

TFakeController::TFakeController(const std::u16string& db) {
    FData.Load(db);
    // The lambda keeps this, so the controller must stay at its address while FSetup can ask for
    // songs.
    FSetup.SongsSource = [this] { return FData.Songs(); };
    FSetup.UsePlatform(Desktop);
}

int TFakeController::CountOf(const std::string& name) const {
    return int(std::count_if(Calls.begin(), Calls.end(),
                             [&](const std::string& call) { return call.rfind(name + "(", 0) == 0; }));
}

void TFakeController::Record(const std::string& name, const std::vector<std::string>& args) {
    std::string call = name + "(";
    for (size_t i = 0; i < args.size(); ++i)
        call += (i ? ", " : "") + args[i];
    Calls.push_back(call + ")");
}

bool TFakeController::CloseQuery() {
    Record("CloseQuery");
    FClosing = true;
    return true;
}

void TFakeController::SetAppStatus(TAppStatus status) {
    StatusAnswer = status;
    if (View) View->AppStatusChanged(status);
}

int32_t TFakeController::DoCmd(const std::string& link, TLinkPage page, TKeyModifiers keys) {
    // The page is logged as its number and the keys run together, "ctrlshift" for both; with
    // neither, the text ends in ", )".
    Record("DoCmd", {link, std::to_string(int(page)),
                     std::string(keys.Ctrl ? "ctrl" : "") + (keys.Shift ? "shift" : "")});
    return 1;
}

bool TFakeController::OnEsc() {
    Record("OnEsc");
    // True while playing, opening or paused, but nothing is stopped.
    return IsPlaying(true);
}

void TFakeController::DownloadSong(TVdMedia*, bool openInBrowser) {
    Record("DownloadSong", {openInBrowser ? "browser" : "queue"});
}

std::string TFakeController::DeleteRecording(TVdMedia*) {
    Record("DeleteRecording");
    return {};
}

bool TFakeController::PlayPause(bool orShownSong) {
    Record("PlayPause", {orShownSong ? "1" : "0"});
    return PlayPauseAnswer;
}

bool TFakeController::PlaylistNext(int direction) {
    Record("PlaylistNext", {std::to_string(direction)});
    return false;
}

bool TFakeController::IsPlaying(bool includePaused) const {
    return PlayStatusAnswer == plPlaying || PlayStatusAnswer == plOpening ||
           (includePaused && PlayStatusAnswer == plPaused);
}

void TFakeController::SetVolume(int32_t percent) {
    Record("SetVolume", {std::to_string(percent)});
    FVolume = percent;
}

void TFakeController::ViewSong(TVdSong* song) {
    // A null song is logged as "ViewSong()" and brings back the intro page.
    Record("ViewSong", {song ? song->Name() : ""});
    Shown = song;
    if (View) View->SongPageChanged();
}

TVdSong* TFakeController::FindSong(const std::string& id) {
    // The cast also gives null when the child found is not a song.
    return dynamic_cast<TVdSong*>(FData.Songs()->ChildByName(id));
}

std::string TFakeController::SongHeadHTML() {
    return Shown ? "<h2>" + Shown->Name() + "</h2>" : "";
}

std::string TFakeController::SongBodyHTML() {
    return Shown ? "<p>" + Shown->Titles() + "<p><a href=\"cmd:layout=toggle\">Layout</a>" : Intro();
}

bool TFakeController::SetHeadColumns(int columns) {
    // True is returned only for a real change; the count starts at 0, so setting 0 first gives
    // false.
    if (columns == FHeadColumns) return false;
    FHeadColumns = columns;
    return true;
}

bool TFakeController::SetSearchHighlight(const std::string& query) {
    if (query == FHighlight) return false;
    FHighlight = query;
    return true;
}

} // namespace vdp::test
