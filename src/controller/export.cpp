// "Export": the shown song's texts as a plain-text file in the product folder's export folder.

#include "controller/vdadmin.h"

#include "platform/platform.h"
#include "songs/songfields.h"
#include "util/files.h"
#include "util/strutil.h"

namespace vdp {

namespace {

// Only the last segment of what the link asks for, made of plain name characters, so the file
// always lands in the export folder.
std::string SafeExportName(const std::string& asked, const std::string& fallback) {
    std::string name =
        asked.substr(asked.find_last_of("/\\") == std::string::npos ? 0 : asked.find_last_of("/\\") + 1);
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.';
        if (!plain) c = '_';
    }
    while (!name.empty() && name[0] == '.')
        name.erase(0, 1);
    if (name.empty()) name = fallback;
    if (name.size() > 100) name.resize(100);
    if (LowerCase(std::string_view(name).substr(name.size() < 4 ? 0 : name.size() - 4)) != ".txt")
        name += ".txt";
    return name;
}

} // namespace

void TVdAdmin::ExportToFile(const std::string& name) {
    if (!FSelSong) return;
    const TVdSong& song = *FSelSong;
    std::string text = song.Name().substr(1) + " - " + song.Titles() + "\r\n";
    for (const std::string& line : {song.Date(), song.Place(), song.Info()})
        if (!line.empty()) text += line + "\r\n";
    for (const TSongField& field : SongFields()) {
        const std::string value = SongFieldText(song, field);
        if (!value.empty()) text += std::string("\r\n") + field.ExportHeading + ":\r\n" + value + "\r\n";
    }
    const std::u16string file = DirVdp() + u"export/" + Utf8ToUtf16(SafeExportName(name, song.Name()));
    if (StringToFile(text, file))
        FPlatform.ShowMessage("The song was saved as\n" + Utf16ToUtf8(file));
    else
        FPlatform.ShowMessage("The song could not be saved as\n" + Utf16ToUtf8(file));
}

} // namespace vdp
