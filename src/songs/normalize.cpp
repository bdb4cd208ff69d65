#include "songs/normalize.h"
#include "songs/canonicalbase.h"
#include "util/strutil.h"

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
        // An accented letter is its base letter and combining marks, which are dropped below.
        if (c >= 0xC0)
            if (const char base = CanonicalBase(c)) c = static_cast<unsigned char>(base);
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        if (IsRomanSeparator(c)) {
            if (r.back() != ' ') r.push_back(' ');
        } else if (c >= u'A' && c <= u'Z') {
            AppendRomanLetter(r, c == u'V' ? 'B' : static_cast<char>(c));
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
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            // An accented letter is its base letter and combining marks; the caller lower-cased
            // the text before the letter was decomposed, so its base is lower-cased here.
            const long code = DecodeUtf8(text, i);
            const char base = code > 0 && code <= 0xFFFF ? CanonicalBase(static_cast<char16_t>(code)) : 0;
            if (base >= 'a' && base <= 'z') r.push_back(base);
            if (base >= 'A' && base <= 'Z') r.push_back(static_cast<char>(base + 32));
            continue;
        }
        ++i;
        if (b <= 32) {
            if (!r.empty() && r.back() != ' ') r.push_back(' ');
        } else if (b >= 'a' && b <= 'z') {
            r.push_back(static_cast<char>(b));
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
