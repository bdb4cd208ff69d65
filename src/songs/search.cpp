// Finding songs by number or by a few words of their lyrics or translation.

#include "songs/normalize.h"
#include "songs/vddata.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include <cstring>

namespace vdp {

namespace {

bool Contains(const std::string& haystack, const std::string& needle) {
    return !needle.empty() && needle.size() <= haystack.size() &&
           memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

// A number search: the song with that number, found or created empty. A minus sign or more
// than four characters (leading zeros) name no song and find nothing.
void SearchNumber(TVdData& data, std::string digits, TXMLNodeList& result) {
    if (digits.find('-') != std::string::npos) return;
    digits = ZFill(digits, 4);
    if (digits.size() != 4) return;
    const int64_t n = StrToInt64(digits, 0);
    if (n < 1 || n > 5018) return;
    if (TXMLNode* song = data.Songs()->FindNode("n" + digits, true)) result.Add(song);
}

} // namespace

TXMLNodeList TVdData::Search(const std::string& query) {
    TXMLNodeList result;
    if (IsNumeric(query, false, false)) {
        SearchNumber(*this, query, result);
        return result;
    }
    const std::string englishQuery = NormalizeEnglishW2A(LowerCase(query));
    const std::string romanQuery = NormalizeRomanW2A(Utf8ToUtf16(query));
    TXMLNode* songs = Songs();
    for (TXMLNode* node : songs->Items()) {
        auto* song = dynamic_cast<TVdSong*>(node);
        if (song && song->MatchTNT(englishQuery, romanQuery)) result.Add(song);
    }
    if (result.Count() > 0) return result;
    const std::string consonantQuery = RemoveVocalsA(romanQuery);
    if (consonantQuery.empty()) return result;
    for (TXMLNode* node : songs->Items()) {
        auto* song = dynamic_cast<TVdSong*>(node);
        if (song && song->MatchConsonants(consonantQuery)) result.Add(song);
    }
    return result;
}

void TVdSong::EnsureNT(bool roman, bool english, bool consonants) {
    if (roman) {
        RomanKey = NormalizeRomanW2A(WVal("r", u""));
        if (RomanKey.size() < 100) RomanKey = NormalizeRomanW2A(WVal("r2", u""));
    }
    if (english) {
        const TXMLNode* e = ChildByName("e");
        if (!e || e->Value.empty()) e = ChildByName("e2");
        if (e) EnglishKey = NormalizeEnglishW2A(LowerCase(e->Value));
    }
    if (consonants) ConsonantKey = RemoveVocalsA(RomanKey);
}

bool TVdSong::MatchTNT(const std::string& englishQuery, const std::string& romanQuery) {
    if (englishQuery.empty()) return true;
    if (RomanKey.empty()) EnsureNT(true, true, false);
    return Contains(RomanKey, romanQuery) || Contains(EnglishKey, englishQuery);
}

bool TVdSong::MatchConsonants(const std::string& consonantQuery) {
    if (ConsonantKey.empty()) EnsureNT(false, false, true);
    return Contains(ConsonantKey, consonantQuery);
}

} // namespace vdp
