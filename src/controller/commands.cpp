// Command links from the pages ("cmd:word=value").

#include "controller/vdadmin.h"

#include "platform/delay.h"
#include "platform/platform.h"
#include "songs/vddata.h"
#include "util/buildconfig.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include <filesystem>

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

// The commands a page showing song data offers; everything else clicked there is refused.
bool OfferedOn(TLinkPage page, const std::string& word, const std::string& value) {
    if (word == "stop_update") return true; // stopping is never harmful
    switch (page) {
    case lpProgram:
        return true;
    case lpSongHead:
        return word == "Download" || word == "Play" || (word == "pl" && StartsWith(value, "add@"));
    case lpSongBody:
        return word == "layout";
    case lpPlaylists:
        return word == "pl" || word == "Play" || word == "song";
    }
    return false;
}

} // namespace

int32_t TVdAdmin::DoCmd(const std::string& link, TLinkPage page) {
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
    if (!OfferedOn(page, word, value)) return 0;

    if (word == "reload_song") {
        ViewSong(LastSong());
    } else if (word == "export") {
        ExportToFile(value);
    } else if (word == "email") {
        Platform().SetClipboardText(config::SupportEmail);
        Platform().ShowMessage(std::string("For your convenience, I have put the email address:\n\n") +
                               config::SupportEmail + "\n\nin the clipboard");
    } else if (word == "upgrade_now") {
        FView.UpgradeNow();
    } else if (word == "layout") {
        FSetup->LayoutOperation(value);
        FView.SongPageChanged();
    } else if (word == "Download") {
        if (TVdMedia* media = MediaByToken(value)) DownloadSong(media, ctrl);
    } else if (word == "song") {
        // A song by its number, as the update's result page lists them.
        if (IsNumeric(value, false, false) && value.size() <= 4)
            if (TVdSong* song = FindSong("n" + ZFill(int(StrToInt64(value, 0)), 4))) ViewSong(song);
    } else if (word == "Play") {
        if (TVdMedia* media = MediaByToken(value)) FPlayback->PlayAlone(media);
    } else if (word == "pl") {
        DoPlaylistOperation(value);
        FView.PlaylistsChanged();
    } else if (word == "update") {
        FServer->UseTestServer = ctrl && shift;
        DoUpdate(value);
    } else if (word == "stop_update") {
        if (FAppStatus == asUpdating) SetAppStatus(asStopUpdate);
    } else {
        return 0;
    }
    return 1;
}

bool TVdAdmin::OnEsc() {
    if (!IsPlaying(true)) return false;
    Stop(true);
    return true;
}

bool TVdAdmin::Confirm(const std::string& message) {
    return Platform().Confirm(message);
}

void TVdAdmin::DownloadSong(TVdMedia* media, bool openInBrowser) {
    if (!media) return;
    if (openInBrowser)
        OpenURL(media->URL());
    else
        FDownloads->Add(media);
}

void TVdAdmin::CancelDownload(TVdMedia* media) {
    if (media) FDownloads->Cancel(media);
}

std::string TVdAdmin::DeleteRecording(TVdMedia* media) {
    if (!media) return {};
    // Nothing may play from a file that goes.
    if (FPlayback->MediaIsPlaying(media, true)) Stop(true);
    // The copy under the older folder scheme first: the current name would be filled from it again.
    for (const bool legacy : {true, false}) {
        const std::string file = Utf16ToUtf8(media->FileNameW(legacy));
        std::error_code error;
        std::filesystem::remove(file, error);
        if (error) return file + ": " + error.message();
    }
    FView.PlaylistsChanged();
    return {};
}

} // namespace vdp
