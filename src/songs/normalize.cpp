#include "songs/normalize.h"

#include <cstring>

namespace vdp {

namespace {

bool IsRomanSeparator(char16_t c) {
    return c <= 33 || (c >= 44 && c <= 46) || c == 58 || c == 59 || c == 63;
}

void AppendRomanLetter(std::string& r, char x) {
    if (!r.empty() && r.back() == x) return; // doubled letters collapse
    if (x == 'H' && !r.empty()) {
        const char last = r.back();
        if (std::strchr("BCDGJKST", last)) return;
        if (last == 'P') {
            r.back() = 'F';
            return;
        }
    }
    // "O G" followed by "O" becomes "OGO".
    if (x == 'O' && r.size() > 3 && r.compare(r.size() - 3, 3, "O G") == 0) {
        r[r.size() - 2] = 'G';
        r[r.size() - 1] = 'O';
        return;
    }
    r.push_back(x);
}

} // namespace

std::string NormalizeRomanW2A(std::u16string_view text) {
    // Keyed as if a separator came first, so a phrase keys the same at the start of a text as
    // after a line break ("O go" joins into "OGO" in both places); that blank goes at the end.
    std::string r = " ";
    r.reserve(text.size() + 1);
    for (char16_t c : text) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        if (IsRomanSeparator(c)) {
            if (r.back() != ' ') r.push_back(' ');
        } else if (c >= u'A' && c <= u'Z') {
            AppendRomanLetter(r, c == u'V' ? 'B' : static_cast<char>(c));
        } else if (c == u'\u0144') {
            r.push_back('N');
        } else if (c == u'\u015B') {
            r.push_back('S');
        }
    }
    for (size_t i; (i = r.find(" O GO ")) != std::string::npos;)
        r.erase(i + 2, 1);
    r.erase(0, 1);
    return r;
}

std::string NormalizeEnglishW2A(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) <= 32) {
            if (!r.empty() && r.back() != ' ') r.push_back(' ');
        } else if (c >= 'a' && c <= 'z') {
            r.push_back(c);
        }
    }
    return r;
}

std::string RemoveVocalsA(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text)
        if (!std::strchr("aeiouyAEIOUY", c) || c == 0) r.push_back(c);
    return r;
}

} // namespace vdp
