// Local file names of recordings: <media folder>/<song's range>/<number>_<last URL segment>.

#include "songs/vddata.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/encodings.h"

namespace vdp {

namespace {

// The last segment of the decoded, lower-cased URL, blanks and control bytes made "_".
// Decoding comes first, so an encoded "/" or "\" still ends the segment: the name that comes
// out never holds a separator, and with the song number in front it is never "." or "..".
std::string FileSegment(const std::string& url) {
    std::string s = LowerCase(URLDecodeA(url));
    size_t i = s.size();
    while (i > 0) {
        char& c = s[i - 1];
        if (c == '/' || c == '\\') break;
        if (static_cast<unsigned char>(c) <= 32) c = '_';
        --i;
    }
    std::string segment = s.substr(i);
    if (segment.size() > 1000) segment.resize(1000);
    return segment;
}

} // namespace

std::u16string TVdMedia::BaseDir(bool legacy) const {
    const TVdSong* song = Song();
    return MediaDir() + Utf8ToUtf16(song ? song->sHard(legacy) : std::string("0000")) + u"/";
}

std::u16string TVdMedia::FileNameW(bool legacy) const {
    const TVdSong* song = Song();
    const std::string number = song ? song->Name().substr(1, 4) : std::string("0000");
    const std::u16string name = BaseDir(legacy) + Utf8ToUtf16(number + "_" + FileSegment(URL()));
    if (legacy) return name;
    if (!FileExists_W(name)) {
        const std::u16string old = FileNameW(true);
        if (FileExists_W(old)) {
            ForceDirectories_W(BaseDir(false));
            CopyFile_W(old, name); // a failed copy leaves the recording not downloaded
        }
    }
    return name;
}

bool TVdMedia::HasFile() const {
    return FileExists_W(FileNameW(false));
}

} // namespace vdp
