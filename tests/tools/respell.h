#pragma once
// Writes a line of song lyrics the way a user types it: without accents, "v" for "bh", a
// doubled consonant made single (or a single one doubled), "ogo" for "o go". The search must
// still find the song from such a query.

#include "songs/normalize.h"
#include "util/strutil.h"

#include <optional>
#include <string>
#include <vector>

namespace vdp::test {

struct TRespelled {
    std::string Line;  // as stored
    std::string Query; // as typed
};

namespace respell {

constexpr char16_t Acute = u'\u0301';

// Lines whose only non-ASCII characters are the combining acute, n-acute and s-acute, the
// accents StripAccents knows how to leave out.
inline bool KeepsItsLetters(const std::u16string& line) {
    for (char16_t c : line)
        if (c >= 0x80 && c != Acute && c != u'\u0144' && c != u'\u015B') return false;
    return true;
}

inline bool HasAccent(const std::u16string& line) {
    return line.find_first_of(u"\u0301\u0144\u015B") != std::u16string::npos;
}

inline bool IsLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline std::u16string StripAccents(const std::u16string& line) {
    std::u16string out;
    for (char16_t c : line) {
        if (c == Acute) continue;
        out += c == u'\u0144' ? u'n' : c == u'\u015B' ? u's' : c;
    }
    return out;
}

inline void ReplaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with) {
    for (size_t at = 0; (at = text.find(what, at)) != std::u16string::npos; at += with.size())
        text.replace(at, what.size(), with);
}

// "o go" as a word pair (not the end of "bolo" before "gobhir").
inline void JoinOGo(std::u16string& text) {
    for (size_t at = 0; at + 4 <= text.size(); ++at) {
        const bool startsWord = at == 0 || !IsLetter(text[at - 1]);
        const bool endsWord = at + 4 == text.size() || !IsLetter(text[at + 4]);
        if (startsWord && endsWord && (text[at] == u'o' || text[at] == u'O') &&
            text.compare(at + 1, 3, u" go") == 0)
            text.erase(at + 1, 1);
    }
}

inline bool IsConsonant(char16_t c) {
    return IsLetter(c) && std::u16string_view(u"aeiouAEIOUhH").find(c) == std::u16string_view::npos;
}

// Undoubles the first doubled consonant, or doubles the first consonant inside a word.
inline void ChangeDoubling(std::u16string& text) {
    for (size_t i = 1; i < text.size(); ++i)
        if (IsConsonant(text[i]) && text[i] == text[i - 1]) {
            text.erase(i, 1);
            return;
        }
    for (size_t i = 1; i < text.size(); ++i)
        if (IsConsonant(text[i]) && IsLetter(text[i - 1])) {
            text.insert(i, 1, text[i]);
            return;
        }
}

inline std::vector<std::u16string> Lines(const std::string& lyrics) {
    std::vector<std::u16string> lines;
    const std::u16string text = Utf8ToUtf16(lyrics);
    for (size_t start = 0;;) {
        size_t end = text.find(u"\r\n", start);
        lines.push_back(text.substr(start, end == std::u16string::npos ? end : end - start));
        if (end == std::u16string::npos) return lines;
        start = end + 2;
    }
}

inline std::u16string TrimEnd(std::u16string text) {
    while (!text.empty() && !IsLetter(text.back()))
        text.pop_back();
    return text;
}

} // namespace respell

// The first line of `lyrics` that has a "bh" and an accent and whose letters all count in the
// search key, respelled; nothing when no line qualifies.
inline std::optional<TRespelled> RespellSomeLine(const std::string& lyrics) {
    using namespace respell;
    if (NormalizeRomanW2A(Utf8ToUtf16(lyrics)).size() < 100) return std::nullopt; // may be searched by r2
    for (const std::u16string& line : Lines(lyrics)) {
        if (line.size() < 20 || !KeepsItsLetters(line) || !HasAccent(line)) continue;
        std::u16string query = StripAccents(line);
        if (query.find(u"bh") == std::u16string::npos && query.find(u"Bh") == std::u16string::npos) continue;
        ReplaceAll(query, u"bh", u"v");
        ReplaceAll(query, u"Bh", u"V");
        JoinOGo(query);
        ChangeDoubling(query);
        return TRespelled{Utf16ToUtf8(line), Utf16ToUtf8(TrimEnd(query))};
    }
    return std::nullopt;
}

} // namespace vdp::test
