// Command links from the pages ("cmd:word=value", looked up in commandtable.cpp) and the
// recording commands behind them.

#include "controller/vdadmin.h"

#include "platform/delay.h"
#include "platform/platform.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <filesystem>

namespace vdp {

int32_t TVdAdmin::DoCmd(const std::string& given, TLinkPage page, TKeyModifiers keys) {
    // The keys may come written in front of the link, too.
    std::string_view link = given;
    // Each prefix is tested once, in this order: "CTRL+SHIFT+cmd:update" sets both keys and leaves
    // "cmd:update", while "SHIFT+CTRL+cmd:update" keeps its "CTRL+" and ends below as no command.
    // A written prefix only adds to the keys passed in; it clears none.
    if (StartsWith(link, "CTRL+")) {
        keys.Ctrl = true;
        link.remove_prefix(5);
    }
    if (StartsWith(link, "SHIFT+")) {
        keys.Shift = true;
        link.remove_prefix(6);
    }
    if (StartsWith(link, "http")) {
        // Web addresses never reach the command table, so its busy rule doesn't cover them and
        // they need their own test.
        if (IsBusy()) return 0;
        OpenURL(FPlatform, std::string(link));
        return 1;
    }
    if (!StartsWith(link, "cmd:")) return 0;
    const std::string rest(link.substr(4));
    std::string word = rest, value;
    // Splits at the first "=", so later ones stay in the value. "cmd:pl=open@token" gives the word
    // "pl" and the value "open@token"; without "=" the value is empty.
    if (size_t eq = rest.find('='); eq != std::string::npos) {
        word = rest.substr(0, eq);
        value = rest.substr(eq + 1, 100000);
    }
    const TCommand* command = FindCommand(word, value);
    if (!command || !command->OfferedOn(page)) return 0;
    if (IsBusy() && !(command->Flags & cfWhileBusy)) return 0;
    // Has to follow the lookup, which needs the part before "@" to find the row. "open@token" now
    // becomes "token", and "close" becomes empty. Rows of the other kinds hand their handler the
    // whole value.
    if (command->Match == omExact) {
        const size_t at = value.find('@');
        value = at == std::string::npos ? std::string() : value.substr(at + 1);
    }
    command->Run({*this, std::move(value), keys});
    if (command->Flags & cfRedrawsPlaylists) FView.PlaylistsChanged();
    // Says that the command was found and allowed, not that it changed anything: a handler whose
    // token names nothing still ends here.
    return 1;
}

bool TVdAdmin::OnEsc() {
    if (!IsPlaying(true)) return false;
    Stop(true);
    return true;
}

bool TVdAdmin::PlayPause(bool orShownSong) {
    // A paused recording counts as playing here, so it is resumed before a chosen or shown one
    // gets its turn.
    if (FPlayback->IsPlaying(true)) {
        FPlayback->TogglePause();
        return true;
    }
    if (FPlayback->NextMedia()) {
        FPlayback->Play();
        return true;
    }
    TVdMedia* shown = orShownSong ? ShownSongsRecording() : nullptr;
    if (shown) FPlayback->PlayAlone(shown);
    return shown;
}

TVdMedia* TVdAdmin::ShownSongsRecording() const {
    if (!FSelSong) return nullptr;
    TXMLNodeList local;
    FSelSong->AddLocalMediaList(local);
    return dynamic_cast<TVdMedia*>(local.Get(0));
}

bool TVdAdmin::Confirm(const std::string& message) {
    return FPlatform.Confirm(message);
}

void TVdAdmin::DownloadSong(TVdMedia* media, bool openInBrowser) {
    if (!media) return;
    if (openInBrowser)
        OpenURL(FPlatform, media->URL());
    else
        FDownloads->Add(media);
}

TDownloadsNow TVdAdmin::DownloadsNow() const {
    TDownloadsNow now;
    now.Fetching = FDownloads->Downloading();
    for (int i = 0; i < FDownloads->Queued().Count(); ++i)
        if (auto* media = dynamic_cast<const TVdMedia*>(FDownloads->Queued().Get(i)))
            now.Queued.push_back(media);
    for (const auto& [media, reason] : FDownloads->Failed())
        if (media && FDownloads->IndexOf(media) < 0 && !media->HasFile())
            now.Failed.emplace_back(media, reason);
    return now;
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
        // A file that isn't there is no error for remove, so a recording stored under just one of
        // the two names passes both rounds. A real failure ends the loop at once, leaving the
        // second name untried.
        std::filesystem::remove(file, error);
        if (error) return file + ": " + error.message();
    }
    FView.PlaylistsChanged();
    return {};
}

} // namespace vdp
