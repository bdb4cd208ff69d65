// Command links from the pages ("cmd:word=value") and notifications to the window.

#include "controller/vdadmin.h"

#include "platform/platform.h"
#include "util/delay.h"
#include "util/files.h"
#include "util/strutil.h"

#include <algorithm>

#ifndef VDP_SUPPORT_EMAIL
#define VDP_SUPPORT_EMAIL "support@veladrin.example"
#endif

namespace vdp {

namespace {

TVdMedia* MediaByToken(const std::string& token) {
    return dynamic_cast<TVdMedia*>(TXMLNode::Instance2TXMLNode(token));
}

bool TakePrefix(std::string& text, std::string_view prefix) {
    if (!StartsWith(text, prefix)) return false;
    text.erase(0, prefix.size());
    return true;
}

} // namespace

int32_t TVdAdmin::DoCmd(const std::string& link) {
    std::string rest = link;
    const bool ctrl = TakePrefix(rest, "CTRL+");
    const bool shift = TakePrefix(rest, "SHIFT+");
    if (StartsWith(rest, "http")) {
        OpenURL(rest);
        return 1;
    }
    if (!TakePrefix(rest, "cmd:")) return 0;

    std::string word = rest, value;
    if (size_t eq = rest.find('='); eq != std::string::npos) {
        word = rest.substr(0, eq);
        value = rest.substr(eq + 1, 100000);
    }

    if (word == "reload_song") {
        ViewSong(LastSong);
    } else if (word == "export") {
        ExportToFile(value);
    } else if (word == "email") {
        Platform().SetClipboardText(VDP_SUPPORT_EMAIL);
        Platform().ShowMessage(std::string("For your convenience, I have put the email address:\n\n") +
                               VDP_SUPPORT_EMAIL + "\n\nin the clipboard");
    } else if (word == "upgrade_now") {
        UpdateUI(uiUpgradeNow);
    } else if (word == "layout") {
        Setup->LayoutOperation(value);
        UpdateUI(uiSongPage);
    } else if (word == "Download") {
        if (TVdMedia* media = MediaByToken(value)) DownloadSong(media, ctrl);
    } else if (word == "Play") {
        if (TVdMedia* media = MediaByToken(value)) {
            ClearMediaList();
            NextMedia = media;
            Play();
        }
    } else if (word == "pl") {
        DoPlaylistOperation(value);
        UpdateUI(uiPlaylists);
    } else if (word == "update") {
        UseTestServer = ctrl && shift;
        DoUpdate(value);
    } else if (word == "stop_update") {
        if (AppStatus == asUpdating) SetAppStatus(asStopUpdate);
    } else {
        return 0;
    }
    return 1;
}

void TVdAdmin::UpdateUI(int32_t code, int64_t a, int64_t b, const std::string& text) {
    if (OnUpdateUI && !Closing) OnUpdateUI(code, a, b, text);
}

void TVdAdmin::SetAppStatus(TAppStatus status) {
    if (status == AppStatus) return;
    AppStatus = status;
    UpdateUI(uiAppStatus, status);
}

void TVdAdmin::Busy(bool on) {
    if (on) {
        if (BusyCount == 0) UpdateUI(uiBusy, 1);
        ++BusyCount;
    } else if (BusyCount > 0) {
        if (--BusyCount == 0) UpdateUI(uiBusy, 0);
    }
}

bool TVdAdmin::OnEsc() {
    if (!IsPlaying(true)) return false;
    Stop(true);
    return true;
}

bool TVdAdmin::Confirm(const std::string& message) {
    return Platform().Confirm(message);
}

int32_t TVdAdmin::CmdErrorList(TVdMedia* media, int op) {
    const int index = ErrorList.IndexOf(media);
    switch (op) {
    case 0:
        if (index >= 0) ErrorList.Delete(index);
        return 0;
    case 1:
        if (index < 0) ErrorList.Add(media);
        return 0;
    case 2:
        return index;
    default:
        return 0;
    }
}

void TVdAdmin::UpdateFormCaption() {
    std::string caption = " Veladrin Player", title = "Veladrin Player";
    const TVdSong* song = nullptr;
    if (IsPlaying(true) && PlayingMedia)
        song = PlayingMedia->Song();
    else if (SelSong)
        song = SelSong;
    if (song) {
        const std::string t = song->Titles();
        caption = t + " - " + caption;
        title = "VDP - " + t;
    }
    UpdateUI(uiCaption, 0, 0, caption + "|" + title);
}

} // namespace vdp
