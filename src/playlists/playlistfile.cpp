// Playlist files: M3U8 / M3U and XSPF written from a playlist and read back by matching their
// entries to the collection's recordings. Reading never opens what an entry names: an entry is
// text compared with the recordings' URLs, paths and file names.

#include "playlists/playlistfile.h"

#include "playlists/vdplaylists.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace vdp {

namespace {

namespace fs = std::filesystem;

const char* const XspfNamespace = "http://xspf.org/ns/0/";
// The separator between a song's number, its first line and the singer.
const char* const Dot = " \xC2\xB7 ";
// Longer than any path (PATH_MAX is 4096) or URL a player takes: a line this long is something else.
constexpr size_t MaxEntryBytes = 32 * 1024;
// XSPF has four levels below its root; the bound only keeps a hostile file from nesting without end.
constexpr size_t MaxXmlDepth = 256;

// ---------------------------------------------------------------- text

bool IsControl(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// Text for one line of a file: control characters become blanks.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (IsControl(static_cast<unsigned char>(c)) || c == '\t') c = ' ';
    return line;
}

// Valid UTF-8 as it is; otherwise with each broken sequence made U+FFFD.
std::string ValidUtf8(const std::string& text) {
    std::u16string wide;
    return TryUtf8ToUtf16(text, wide) ? text : Utf16ToUtf8(Utf8ToUtf16(text));
}

// Text and attribute values for XML: escaped, and without the characters XML 1.0 cannot hold.
std::string XmlText(const std::string& text) {
    std::string out = HtmlEscape(ValidUtf8(text));
    for (char& c : out)
        if (IsControl(static_cast<unsigned char>(c)) && c != '\n' && c != '\r') c = ' ';
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX becomes its byte; a "%" not followed by two hex digits stays ("+" stays a plus: paths).
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A URL as it can stand in a file: the bytes no URI may hold (blanks, controls, non-ASCII,
// quotes and brackets) percent-encoded, all else as stored.
std::string UriSafe(std::string_view url) {
    return PercentEncode(url, "%:/?#[]@!$&'()*+,;=");
}

// Only the control characters percent-encoded: a URL as stored, fit for one line.
std::string ControlsEncoded(std::string_view url) {
    std::string out;
    for (char c : url)
        out += IsControl(static_cast<unsigned char>(c)) || c == '\t' ? PercentEncode(std::string(1, c), "")
                                                                     : std::string(1, c);
    return out;
}

std::string FileUri(const std::string& path) {
    return "file://" + PercentEncode(path, "/");
}

// ---------------------------------------------------------------- names and paths

// The scheme of "scheme:..." in lower case; empty for a path (a Windows drive letter included).
std::string SchemeOf(std::string_view entry) {
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos || colon < 2) return {};
    for (size_t i = 0; i < colon; ++i) {
        const char c = entry[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return {};
    }
    return LowerCase(entry.substr(0, colon));
}

// What follows the last "/" (or "\", for names from Windows).
std::string LastComponent(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A URL's path without its query and fragment.
std::string_view WithoutQuery(std::string_view url) {
    return url.substr(0, url.find_first_of("?#"));
}

// File names are compared as a user reads them: percent-decoded, in any ASCII case (the program's
// own file names are lower case).
std::string NameKey(std::string_view name) {
    return LowerCase(PercentDecode(name));
}

std::string NormalPath(const std::string& path) {
    std::string normal = fs::path(path).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute.string();
}

// "/a/b/list.m3u8" gives "list"; a name that is all extension stays whole.
std::string TitleFromFileName(const std::string& fileName) {
    const std::string name = LastComponent(fileName);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// ---------------------------------------------------------------- the collection's recordings

// The recordings by what an entry may name them by; the first in database order where several
// share a key.
class TCollectionIndex {
public:
    explicit TCollectionIndex(TXMLNode* songs) {
        if (!songs) return;
        for (TXMLNode* node : songs->Items()) {
            auto* song = dynamic_cast<TVdSong*>(node);
            // "mm" is looked up, not made: reading a playlist changes no song.
            const TXMLNode* mm = song ? song->ChildByName("mm") : nullptr;
            if (!mm) continue;
            for (TXMLNode* child : mm->Items())
                if (auto* media = dynamic_cast<TVdMedia*>(child)) Add(media);
        }
    }

    TVdMedia* ByUrl(const std::string& url) const { return Find(FUrls, url); }
    TVdMedia* ByPath(const std::string& path) const { return Find(FPaths, NormalPath(path)); }
    TVdMedia* ByName(std::string_view name) const {
        return name.empty() ? nullptr : Find(FNames, NameKey(name));
    }

private:
    std::unordered_map<std::string, TVdMedia*> FUrls, FPaths, FNames;

    static TVdMedia* Find(const std::unordered_map<std::string, TVdMedia*>& map, const std::string& key) {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : it->second;
    }

    void Add(TVdMedia* media) {
        const std::string url = media->URL();
        if (!url.empty()) {
            FUrls.emplace(url, media);
            FUrls.emplace(UriSafe(url), media); // as an XSPF location gives it
        }
        // Both local names are made without looking at the disk (FileNameW(false) would check
        // for, and copy over, a file of the older scheme): the current one is the legacy name's
        // file in the current folder.
        const std::string legacy = Utf16ToUtf8(media->FileNameW(true));
        const std::string fileName = LastComponent(legacy);
        if (!media->MediaDir().empty()) {
            FPaths.emplace(NormalPath(Utf16ToUtf8(media->BaseDir(false)) + fileName), media);
            FPaths.emplace(NormalPath(legacy), media);
        }
        FNames.emplace(NameKey(fileName), media);
        const std::string urlName = LastComponent(WithoutQuery(url));
        if (!urlName.empty()) FNames.emplace(NameKey(urlName), media);
    }
};

// The recording an entry stands for: its URL exactly, else its path, else its file name.
// `folder` is the playlist file's, for relative paths.
TVdMedia* MatchEntry(const TCollectionIndex& index, const std::string& entry, const std::string& folder) {
    const std::string scheme = SchemeOf(entry);
    if (scheme == "file") {
        // file:///path, file://localhost/path, file:/path; another host's path is only a name.
        std::string_view rest = WithoutQuery(std::string_view(entry).substr(5));
        bool local = true;
        if (rest.substr(0, 2) == "//") {
            rest.remove_prefix(2);
            const size_t slash = rest.find('/');
            const std::string_view host = rest.substr(0, slash);
            local = host.empty() || SameText(host, "localhost");
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        }
        const std::string path = PercentDecode(rest);
        if (local && !path.empty() && path[0] == '/')
            if (TVdMedia* media = index.ByPath(path)) return media;
        return index.ByName(LastComponent(path));
    }
    if (!scheme.empty()) {
        if (TVdMedia* media = index.ByUrl(entry)) return media;
        return index.ByName(LastComponent(WithoutQuery(entry)));
    }
    // A path: absolute, relative to the playlist's folder, or from Windows (a name only).
    if (entry.find('\\') == std::string::npos) {
        if (TVdMedia* media = index.ByPath(entry[0] == '/' ? entry : folder + entry)) return media;
    }
    return index.ByName(LastComponent(entry));
}

// ---------------------------------------------------------------- reading the file

struct TFileText {
    std::string Text;
    std::string Error;
};

std::string ReasonOf(int error) {
    if (error == ENOENT) return "no such file";
    std::string reason = std::strerror(error);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

// The file's bytes, refused before reading when it is not a plain file or too large; the read
// itself stops past the bound, should the file grow meanwhile.
TFileText ReadBounded(const std::string& fileName) {
    TFileText result;
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0) {
        result.Error = fileName + ": cannot be read: " + ReasonOf(errno);
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.Error = fileName + ": is a folder, not a playlist";
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.Error = fileName + ": is not a plain file, not a playlist";
        return result;
    }
    const std::string tooLarge = fileName + ": is larger than " +
                                 std::to_string(MaxPlaylistFileBytes / (1024 * 1024)) +
                                 " MB; a playlist is far smaller";
    if (info.st_size > MaxPlaylistFileBytes) {
        result.Error = tooLarge;
        return result;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fileName.c_str(), "rb"), std::fclose);
    if (!file) {
        result.Error = fileName + ": cannot be read: " + ReasonOf(errno);
        return result;
    }
    result.Text.resize(static_cast<size_t>(info.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == result.Text.size()) {
            if (result.Text.size() > static_cast<size_t>(MaxPlaylistFileBytes)) {
                result.Text.clear();
                result.Error = tooLarge;
                return result;
            }
            result.Text.resize(std::min<size_t>(result.Text.size() * 2, MaxPlaylistFileBytes + 1));
        }
        const size_t n = std::fread(result.Text.data() + got, 1, result.Text.size() - got, file.get());
        got += n;
        if (n == 0) break;
    }
    if (std::ferror(file.get())) {
        result.Text.clear();
        result.Error = fileName + ": cannot be read: " + ReasonOf(EIO);
        return result;
    }
    result.Text.resize(got);
    return result;
}

// Empty when `text` is UTF-8 (its byte-order mark removed); else why it is not.
std::string CheckUtf8(const std::string& fileName, std::string& text) {
    const auto starts = [&text](std::string_view bom) { return text.compare(0, bom.size(), bom) == 0; };
    if (starts(std::string_view("\xFF\xFE\0\0", 4)) || starts(std::string_view("\0\0\xFE\xFF", 4)))
        return fileName + ": is UTF-32 text; only UTF-8 playlists are read";
    if (starts("\xFF\xFE") || starts("\xFE\xFF"))
        return fileName + ": is UTF-16 text; only UTF-8 playlists are read";
    if (starts("\xEF\xBB\xBF")) text.erase(0, 3);
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        if (DecodeUtf8(text, i) < 0)
            return fileName + ": is not UTF-8 text (byte " + std::to_string(at + 1) +
                   " is not); only UTF-8 playlists are read";
    }
    return {};
}

// One entry as the file gives it: its location(s) (XSPF may give several, tried in order).
struct TEntry {
    std::vector<std::string> Locations;
    std::string Written; // for the user, when nothing matches
};

struct TParsed {
    std::vector<TEntry> Entries;
    std::string Title;
    std::string Problem; // why the text is not a playlist of its kind
};

// ---------------------------------------------------------------- M3U

TParsed ParseM3U(const std::string& text) {
    TParsed parsed;
    size_t lineNumber = 0;
    // Lines end in LF, CRLF or CR.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        ++lineNumber;
        const std::string line = Trim(std::string_view(text).substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (line.empty() || line[0] == '#') continue;
        bool control = false;
        for (char c : line)
            control = control || IsControl(static_cast<unsigned char>(c));
        if (control || line[0] == '<' || line.size() > MaxEntryBytes) {
            parsed.Problem = "line " + std::to_string(lineNumber) + " is not a path or URL";
            parsed.Entries.clear();
            return parsed;
        }
        parsed.Entries.push_back({{line}, line});
    }
    return parsed;
}

// ---------------------------------------------------------------- XSPF

// Just enough XML for XSPF: elements, attributes, text, CDATA, comments, processing
// instructions, a DOCTYPE without entity definitions, the predefined and numeric entities.
// Every step moves forward through the text, and nesting is bounded.
class TXspfReader {
public:
    explicit TXspfReader(const std::string& text) : FText(text) {}

    TParsed Read() {
        TParsed parsed;
        if (!ReadDocument(parsed)) {
            parsed.Entries.clear();
            parsed.Title.clear();
            parsed.Problem = "not XSPF, line " + std::to_string(LineAt(FProblemAt)) + ": " + FProblem;
        }
        return parsed;
    }

private:
    const std::string& FText;
    size_t FPos = 0;
    std::string FProblem;
    size_t FProblemAt = 0;

    bool Fail(const std::string& problem) {
        if (FProblem.empty()) {
            FProblem = problem;
            FProblemAt = FPos;
        }
        return false;
    }

    size_t LineAt(size_t at) const {
        size_t line = 1;
        for (size_t i = 0; i < at && i < FText.size(); ++i)
            line += FText[i] == '\n';
        return line;
    }

    bool At(std::string_view s) const { return FText.compare(FPos, s.size(), s) == 0; }
    bool AtEnd() const { return FPos >= FText.size(); }
    static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void SkipBlanks() {
        while (!AtEnd() && Blank(FText[FPos]))
            ++FPos;
    }
    // Moves past `end`; false when the text ends first.
    bool SkipPast(std::string_view end, const char* what) {
        const size_t at = FText.find(end, FPos);
        if (at == std::string::npos) return Fail(std::string("a ") + what + " is not closed");
        FPos = at + end.size();
        return true;
    }

    bool ReadName(std::string& name) {
        const size_t start = FPos;
        while (!AtEnd() && !Blank(FText[FPos]) &&
               std::string_view("/>=<\"'&").find(FText[FPos]) == std::string_view::npos)
            ++FPos;
        name = FText.substr(start, FPos - start);
        return !name.empty() || Fail("a name is missing");
    }

    static std::string LocalName(const std::string& name) {
        const size_t colon = name.find(':');
        return colon == std::string::npos ? name : name.substr(colon + 1);
    }

    // `raw` with its entity references decoded.
    bool Decode(std::string_view raw, std::string& out) {
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            const size_t semi = raw.find(';', i);
            if (semi == std::string_view::npos || semi - i > 12) return Fail("a \"&\" begins no entity");
            const std::string_view name = raw.substr(i + 1, semi - i - 1);
            if (name == "amp")
                out += '&';
            else if (name == "lt")
                out += '<';
            else if (name == "gt")
                out += '>';
            else if (name == "quot")
                out += '"';
            else if (name == "apos")
                out += '\'';
            else if (name.size() > 1 && name[0] == '#') {
                const bool hex = name[1] == 'x';
                long code = 0;
                const std::string_view digits = name.substr(hex ? 2 : 1);
                if (digits.empty()) return Fail("a character reference is empty");
                for (char c : digits) {
                    const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                    if (d < 0) return Fail("a character reference is not a number");
                    code = code * (hex ? 16 : 10) + d;
                }
                const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                                     (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                                     (code >= 0x10000 && code <= 0x10FFFF);
                if (!allowed) return Fail("a character reference names no character");
                std::u16string wide;
                if (code >= 0x10000) {
                    wide += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
                    wide += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
                } else {
                    wide += static_cast<char16_t>(code);
                }
                out += Utf16ToUtf8(wide);
            } else {
                return Fail("the entity &" + std::string(name) + "; is not one XML knows");
            }
            i = semi;
        }
        return true;
    }

    // Comments, processing instructions and blanks (and, before the root, a DOCTYPE).
    bool SkipMisc(bool prolog) {
        for (;;) {
            SkipBlanks();
            if (At("<!--")) {
                if (!SkipPast("-->", "comment")) return false;
            } else if (At("<?")) {
                if (!SkipPast("?>", "processing instruction")) return false;
            } else if (prolog && At("<!DOCTYPE")) {
                // Its entities would be the only ones beyond XML's own: a DOCTYPE defining any
                // is refused rather than expanded.
                const size_t close = FText.find('>', FPos);
                const size_t bracket = FText.find('[', FPos);
                if (bracket != std::string::npos && bracket < close)
                    return Fail("the DOCTYPE defines entities");
                if (close == std::string::npos) return Fail("the DOCTYPE is not closed");
                FPos = close + 1;
            } else {
                return true;
            }
        }
    }

    // What an open element is to the playlist.
    enum TRole { roOther, roTitle, roTrack, roLocation, roTrackTitle };
    struct TOpen {
        std::string Name, Local;
        TRole Role = roOther;
        std::string* Text = nullptr; // where its text goes, when it is wanted
    };

    bool ReadDocument(TParsed& parsed) {
        if (!SkipMisc(true)) return false;
        if (!At("<") || At("</") || At("<!")) return Fail("there is no root element");
        std::vector<TOpen> open;
        TEntry track;
        std::string location, trackTitle, playlistTitle;
        bool rootSeen = false;
        while (!AtEnd()) {
            if (At("<!--")) {
                if (!SkipPast("-->", "comment")) return false;
            } else if (At("<?")) {
                if (!SkipPast("?>", "processing instruction")) return false;
            } else if (At("<![CDATA[")) {
                FPos += 9;
                const size_t end = FText.find("]]>", FPos);
                if (end == std::string::npos) return Fail("a CDATA section is not closed");
                if (open.empty()) return Fail("text stands outside the root element");
                if (open.back().Text) open.back().Text->append(FText, FPos, end - FPos);
                FPos = end + 3;
            } else if (At("<!")) {
                return Fail("a declaration stands inside the document");
            } else if (At("</")) {
                FPos += 2;
                std::string name;
                if (!ReadName(name)) return false;
                SkipBlanks();
                if (!At(">")) return Fail("an end tag is not closed");
                ++FPos;
                if (open.empty() || open.back().Name != name)
                    return Fail("</" + name + "> closes no open element");
                Closed(open.back().Role, parsed, track, location, trackTitle);
                open.pop_back();
                if (open.empty()) break;
            } else if (At("<")) {
                if (rootSeen && open.empty()) return Fail("a second root element");
                ++FPos;
                TOpen element;
                bool empty = false;
                if (!ReadName(element.Name) || !ReadAttributes(element, open.empty(), empty)) return false;
                element.Local = LocalName(element.Name);
                rootSeen = true;
                if (open.size() >= MaxXmlDepth) return Fail("elements are nested too deeply");
                const size_t depth = open.size();
                const auto inside = [&open](size_t level, const char* local) {
                    return open.size() > level && open[level].Local == local;
                };
                // playlist > title, playlist > trackList > track > location | title.
                if (depth == 1 && element.Local == "title") {
                    element.Role = roTitle;
                    element.Text = &playlistTitle;
                } else if (depth == 2 && element.Local == "track" && inside(1, "trackList")) {
                    element.Role = roTrack;
                    track = {};
                    trackTitle.clear();
                } else if (depth == 3 && open[2].Role == roTrack && element.Local == "location") {
                    element.Role = roLocation;
                    element.Text = &location;
                } else if (depth == 3 && open[2].Role == roTrack && element.Local == "title") {
                    element.Role = roTrackTitle;
                    element.Text = &trackTitle;
                }
                if (element.Text) element.Text->clear();
                if (empty) {
                    Closed(element.Role, parsed, track, location, trackTitle);
                    if (open.empty()) break;
                } else {
                    open.push_back(std::move(element));
                }
            } else {
                const size_t end = std::min(FText.find('<', FPos), FText.size());
                const std::string_view raw(FText.data() + FPos, end - FPos);
                if (open.empty()) return Fail("text stands outside the root element");
                if (open.back().Text) {
                    if (!Decode(raw, *open.back().Text)) return false;
                } else {
                    std::string ignored;
                    if (!Decode(raw, ignored)) return false;
                }
                FPos = end;
            }
        }
        if (!open.empty() || !rootSeen) return Fail("the document ends before its root element does");
        if (!SkipMisc(false)) return false;
        if (!AtEnd()) return Fail("something follows the root element");
        parsed.Title = Trim(OneLine(playlistTitle));
        return true;
    }

    // What an element's end means for the playlist.
    static void Closed(TRole role, TParsed& parsed, TEntry& track, const std::string& location,
                       const std::string& trackTitle) {
        if (role == roLocation) {
            const std::string trimmed = Trim(location);
            if (!trimmed.empty()) track.Locations.push_back(trimmed);
        } else if (role == roTrack) {
            track.Written = !track.Locations.empty()    ? track.Locations[0]
                            : !Trim(trackTitle).empty() ? "(no location) " + Trim(OneLine(trackTitle))
                                                        : "(no location)";
            parsed.Entries.push_back(track);
        }
    }

    // The attributes of a start tag up to its ">" or "/>"; the root's namespace is checked.
    bool ReadAttributes(const TOpen& element, bool root, bool& empty) {
        std::string ns;
        bool nsDeclared = false;
        const size_t colon = element.Name.find(':');
        const std::string nsAttribute =
            colon == std::string::npos ? "xmlns" : "xmlns:" + element.Name.substr(0, colon);
        for (;;) {
            const size_t before = FPos;
            SkipBlanks();
            if (AtEnd()) return Fail("a tag is not closed");
            if (At("/>")) {
                FPos += 2;
                empty = true;
                break;
            }
            if (At(">")) {
                ++FPos;
                break;
            }
            if (FPos == before) return Fail("attributes run together");
            std::string name;
            if (!ReadName(name)) return false;
            SkipBlanks();
            if (!At("=")) return Fail("the attribute " + name + " has no value");
            ++FPos;
            SkipBlanks();
            if (AtEnd() || (FText[FPos] != '"' && FText[FPos] != '\''))
                return Fail("an attribute value is not quoted");
            const char quote = FText[FPos++];
            const size_t end = FText.find(quote, FPos);
            if (end == std::string::npos) return Fail("an attribute value is not closed");
            const std::string_view raw(FText.data() + FPos, end - FPos);
            if (raw.find('<') != std::string_view::npos) return Fail("an attribute value holds \"<\"");
            std::string value;
            if (!Decode(raw, value)) return false;
            FPos = end + 1;
            if (root && name == nsAttribute) {
                ns = value;
                nsDeclared = true;
            }
        }
        if (!root) return true;
        if (LocalName(element.Name) != "playlist")
            return Fail("the document is <" + element.Name + ">, not an XSPF <playlist>");
        // A playlist root of another vocabulary is not ours; one without a namespace is taken.
        if (nsDeclared && ns != XspfNamespace)
            return Fail("its <playlist> is of the namespace \"" + ns + "\"");
        return true;
    }
};

} // namespace

TPlaylistFormat PlaylistFormatOf(const std::string& fileName) {
    const std::string name = LastComponent(fileName);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return pfNone;
    const std::string ext = LowerCase(name.substr(dot));
    if (ext == ".m3u8") return pfM3U8;
    if (ext == ".m3u") return pfM3U;
    if (ext == ".xspf") return pfXSPF;
    return pfNone;
}

std::string ExportPlaylist(TVdPlaylist& playlist, TXMLNode* songs, TPlaylistFormat format,
                           const TMediaLength& length) {
    struct TItem {
        std::string Location; // a path when File, else a URL
        bool File = false;
        std::string Title, Singer;
        int64_t Ms = -1;
    };
    std::vector<TItem> items;
    for (int i = 0; i < playlist.EntryCount(); ++i) {
        const TXMLNode* entry = playlist.Entry(i);
        auto* song = songs && entry ? dynamic_cast<TVdSong*>(songs->ChildByName(entry->Name())) : nullptr;
        TVdMedia* media = song ? song->FindMedia(*entry) : nullptr;
        if (!media) continue;
        TItem item;
        item.File = media->HasFile();
        item.Location =
            item.File ? NormalPath(AbsolutePath(Utf16ToUtf8(media->FileNameW(false)))) : media->URL();
        // A line break cannot stand in a line of M3U: a URL gets control characters encoded; a
        // path with a line break is left out (no player could open it from the file either).
        if (item.File && item.Location.find_first_of("\r\n") != std::string::npos) continue;
        if (!item.File) item.Location = ControlsEncoded(item.Location);
        if (item.Location.empty()) continue;
        item.Title = std::to_string(song->Number());
        const std::string first = Trim(OneLine(song->Titles()));
        if (!first.empty()) item.Title += Dot + first;
        if (media->HasSinger()) item.Singer = Trim(OneLine(media->Singers()));
        item.Ms = item.File && length ? length(*media) : -1;
        items.push_back(std::move(item));
    }

    std::string out;
    if (format == pfXSPF) {
        out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" xmlns=\"" +
              std::string(XspfNamespace) + "\">\n";
        out += "  <title>" + XmlText(OneLine(playlist.Titles())) + "</title>\n  <trackList>\n";
        for (const TItem& item : items) {
            out += "    <track>\n      <location>" +
                   XmlText(item.File ? FileUri(item.Location) : UriSafe(item.Location)) + "</location>\n";
            out += "      <title>" + XmlText(item.Title) + "</title>\n";
            if (!item.Singer.empty()) out += "      <creator>" + XmlText(item.Singer) + "</creator>\n";
            if (item.Ms >= 0) out += "      <duration>" + std::to_string(item.Ms) + "</duration>\n";
            out += "    </track>\n";
        }
        out += "  </trackList>\n</playlist>\n";
        return out;
    }
    out = "#EXTM3U\n";
    for (const TItem& item : items) {
        const int64_t seconds = item.Ms >= 0 ? (item.Ms + 500) / 1000 : -1;
        out += "#EXTINF:" + std::to_string(seconds) + "," + item.Title;
        if (!item.Singer.empty()) out += Dot + item.Singer;
        out += "\n" + item.Location + "\n";
    }
    return out;
}

TPlaylistRead ReadPlaylistFile(const std::string& fileName, TXMLNode* songs) {
    TPlaylistRead read;
    TFileText file = ReadBounded(fileName);
    if (!file.Error.empty()) {
        read.Error = file.Error;
        return read;
    }
    read.Error = CheckUtf8(fileName, file.Text);
    if (!read.Error.empty()) return read;

    TPlaylistFormat format = PlaylistFormatOf(fileName);
    if (format == pfNone) {
        if (file.Text.compare(0, 7, "#EXTM3U") != 0) {
            read.Error = fileName +
                         ": not a playlist (its name does not end in .m3u8, .m3u or .xspf, and it does not "
                         "begin with #EXTM3U)";
            return read;
        }
        format = pfM3U;
    }
    const TParsed parsed = format == pfXSPF ? TXspfReader(file.Text).Read() : ParseM3U(file.Text);
    if (!parsed.Problem.empty()) {
        read.Error = fileName + ": not a playlist (" + parsed.Problem + ")";
        return read;
    }
    read.Title = parsed.Title.empty() ? TitleFromFileName(fileName) : parsed.Title;
    read.Entries = static_cast<int>(parsed.Entries.size());

    std::string folder = AbsolutePath(fileName);
    folder = folder.substr(0, folder.rfind('/') + 1);
    const TCollectionIndex index(songs);
    std::unordered_set<const TVdMedia*> met;
    for (const TEntry& entry : parsed.Entries) {
        TVdMedia* media = nullptr;
        for (const std::string& location : entry.Locations) {
            // XSPF's locations are URIs: a relative one is percent-encoded like any other.
            const std::string written =
                format == pfXSPF && SchemeOf(location).empty() ? PercentDecode(location) : location;
            if ((media = MatchEntry(index, written, folder))) break;
        }
        if (!media)
            read.Unmatched.push_back(entry.Written);
        else if (met.insert(media).second)
            read.Matched.push_back(media);
    }
    return read;
}

TVdPlaylist* AddImportedPlaylist(TVdPlaylists& playlists, const std::u16string& title,
                                 const TPlaylistRead& read) {
    if (read.Matched.empty()) return nullptr;
    // Made here rather than by CreatePlaylist, which saves at once: the playlist is saved once, whole.
    auto* playlist = dynamic_cast<TVdPlaylist*>(playlists.AddNewNode("playlist"));
    if (!playlist) return nullptr;
    playlist->SetTitleW(title);
    TXMLNode* entries = playlist->MySongs();
    std::unordered_set<std::string> added;
    for (TVdMedia* media : read.Matched) {
        const TVdSong* song = media ? media->Song() : nullptr;
        if (!song) continue;
        // The value as TVdPlaylist::AddSong writes it: the recording's local file.
        const std::string path = Utf16ToUtf8(media->FileNameW(false));
        if (!added.insert(song->Name() + "\n" + path).second) continue;
        entries->AddNewNode(song->Name(), path);
    }
    playlist->Save();
    if (auto* host = dynamic_cast<TPlaylistsHost*>(playlists.Root())) host->PlaylistsChanged();
    return playlist;
}

} // namespace vdp
