#include "songs/vddata.h"

#include "songs/songfields.h"
#include "util/exepath.h"
#include "util/files.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include <exception>
#include <optional>

namespace vdp {

namespace {

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A title is made of the first line that ends at its ninth character or later (shorter first
// lines take the next one with them), or of the whole text: of `text`, in UTF-16, that part.
std::u16string TitleSourceW(std::u16string t) {
    const size_t cr = t.find(u'\r', 9);
    if (cr != std::u16string::npos) t.resize(cr);
    return t;
}

// The same from UTF-8, converting only that part: a song list made of 5,018 titles need not
// convert 5,018 whole lyrics. A UTF-8 "\r" is never inside a longer sequence, and no character
// takes fewer bytes than UTF-16 units, so a line break at byte 9 or later is a candidate, its
// UTF-16 place that of the converted text before it. Text that is not UTF-8 before that point is
// taken as Latin-1, whole, as the node's wide value is; nullopt asks for that.
std::optional<std::u16string> TitleSourceW(std::string_view text) {
    std::u16string wide;
    for (size_t from = 9; (from = text.find('\r', from)) != std::string_view::npos; ++from) {
        if (!TryUtf8ToUtf16(text.substr(0, from), wide)) return std::nullopt;
        if (wide.size() >= 9) return wide;
    }
    if (!TryUtf8ToUtf16(text, wide)) return std::nullopt;
    return wide;
}

} // namespace

bool IsNumeric2(std::string_view text) {
    return AllDigits(text);
}

bool ValidName(std::string_view name) {
    return name.size() == 5 && name[0] == 'n' && AllDigits(name.substr(1));
}

// ---------------------------------------------------------------- TVdData

TXMLNode* TVdData::CreateNode(const std::string& name) {
    if (name.size() > 1 && name[0] == 'n' && AllDigits(std::string_view(name).substr(1, 40)))
        return new TVdSong(name);
    if (name == "mf" || name == "mf2") return new TVdMedia(name);
    return new TXMLNode(name);
}

TXMLNode* TVdData::Songs() {
    return FindNode("songs", true);
}

TVdSong* TVdData::GetSong(int index) {
    return dynamic_cast<TVdSong*>(Songs()->Get(index));
}

TXMLNodeList TVdData::GetLocalMediaList() {
    TXMLNodeList list;
    for (TXMLNode* node : Songs()->Items())
        if (auto* song = dynamic_cast<TVdSong*>(node)) song->AddLocalMediaList(list);
    return list;
}

bool TVdData::Save() {
    if (!TCompressedXmlFile::Save()) return false;
    // A development build also keeps a readable copy beside the database.
    if (Utf16ToUtf8(ExeFile()).find("vdp_app_") == std::string::npos) return true;
    std::u16string ext = ExtractFileExt_W(FileName);
    try {
        SaveAs(FileName.substr(0, FileName.size() - ext.size()) + u".xml", false);
    } catch (const std::exception&) {
        // Only a convenience: the database itself was saved.
    }
    return true;
}

// ---------------------------------------------------------------- TVdSong

TXMLNode* TVdSong::MM() {
    return FindNode("mm", true);
}

TVdMedia* TVdSong::GetMedia(int index) {
    return dynamic_cast<TVdMedia*>(MM()->Get(index));
}

int TVdSong::Number() const {
    return static_cast<int>(StrToInt64(std::string_view(Name()).substr(1, 4), 0));
}

std::u16string TVdSong::TitleW() const {
    const TSongField& lyrics = SearchedField(stLyrics);
    const TXMLNode* source = ChildByName(lyrics.Name);
    if (!source || source->Value().empty()) source = ChildByName(lyrics.Fallback);
    std::u16string t;
    // A value stored escaped ("e=x") is decoded by Val first; so is one that is not UTF-8.
    std::optional<std::u16string> first;
    if (source && source->GetAttribute("e") != "x") first = TitleSourceW(source->Value());
    if (first) {
        t = std::move(*first);
    } else {
        t = WVal(lyrics.Name, u"");
        if (t.empty()) t = WVal(lyrics.Fallback, u"");
        t = TitleSourceW(std::move(t));
    }
    size_t firstReplaced = std::u16string::npos;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] >= 32) continue;
        t[i] = u' ';
        if (firstReplaced == std::u16string::npos) firstReplaced = i;
    }
    if (firstReplaced != std::u16string::npos) t.insert(firstReplaced, u" / ");
    for (size_t i; (i = t.find(u"  ")) != std::u16string::npos;)
        t.erase(i, 1);
    return t;
}

std::string TVdSong::Titles() const {
    return Utf16ToUtf8(TitleW());
}

std::string TVdSong::Date() const {
    std::string d = Val("d", "");
    return d.empty() ? Val("d2", "") : d;
}

std::string TVdSong::Place() const {
    std::string p = Val("p", "");
    return p.empty() ? Val("p2", "") : p;
}

std::string TVdSong::Info() const {
    return Trim(Val("i", "") + " " + Val("i2", ""));
}

bool TVdSong::HasPrimaryLyrics() const {
    const TXMLNode* r = ChildByName("r");
    return r && (!r->Value().empty() || r->Count() > 0);
}

std::string TVdSong::sHard(bool legacy) const {
    if (legacy) return Name().size() >= 2 ? Name().substr(Name().size() - 2) : Name().str();
    const int n = Number();
    const int low = ((n - 1) / 100) * 100 + 1;
    int high = low + 99;
    if (high == 5000) high = SongCount;
    return ZFill(low, 4) + "-" + ZFill(high, 4);
}

void TVdSong::AddLocalMediaList(TXMLNodeList& list) {
    for (int i = 0; i < MediaCount(); ++i) {
        TVdMedia* media = GetMedia(i);
        if (!media || !media->HasFile()) continue;
        list.Add(media);
        media->SetObjNode(this);
    }
}

TVdMedia* TVdSong::FindMedia(const TXMLNode& entry) {
    for (int i = 0; i < MediaCount(); ++i) {
        TVdMedia* media = GetMedia(i);
        if (!media) continue;
        if (Utf16ToUtf8(media->FileNameW(false)) == entry.Value() ||
            Utf16ToUtf8(media->FileNameW(true)) == entry.Value())
            return media;
    }
    return nullptr;
}

// ---------------------------------------------------------------- TVdMedia

void TVdData::SetMediaDir(const std::u16string& dir) {
    FMediaDir = dir.empty() ? dir : DirSlash(dir);
}

const std::u16string& TVdMedia::MediaDir() const {
    static const std::u16string none;
    const TXMLNode* top = this;
    while (top->Parent())
        top = top->Parent();
    const auto* data = dynamic_cast<const TVdData*>(top);
    return data ? data->MediaDir() : none;
}

TVdSong* TVdMedia::Song() const {
    return Parent() ? dynamic_cast<TVdSong*>(Parent()->Parent()) : nullptr;
}

bool TVdMedia::IsExtra() const {
    const TVdSong* song = Song();
    return song && song->HasPrimaryLyrics() && Name() == "mf2";
}

std::string TVdMedia::Singers() const {
    std::string g = Val("g", "");
    if (g.empty()) return "Unknown";
    if (g == "P")
        g = "Marovian";
    else if (g == "PC")
        g = "Marovian and chorus";
    else if (g == "KD")
        g = "Selvanne";
    for (const char* article : {"a ", "an ", "A ", "An "})
        if (StartsWith(g, article)) return g.substr(g.find(' ') + 1);
    return g;
}

} // namespace vdp
