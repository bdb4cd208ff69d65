#include "songs/normalize.h"
#include "songs/canonicalbase.h"
#include "util/strutil.h"

#include <cstring>

namespace vdp {

bool IsRomanSeparator(char16_t c) {
    return c <= 33 || (c >= 44 && c <= 46) || c == 58 || c == 59 || c == 63;
}

namespace {

// Marks that belong to the letter before them (the block of combining diacritical marks).
bool IsCombiningMark(long c) {
    return c >= 0x300 && c <= 0x36F;
}

// A key being built, with the stretch of text behind each of its characters when asked for.
class TKeyBuilder {
public:
    TKeyBuilder(size_t textSize, TKeySpans* spans) : FSpans(spans) {
        Key.reserve(textSize + 1);
        if (FSpans) {
            FSpans->clear();
            FSpans->reserve(textSize + 1);
        }
    }

    std::string Key;

    void Append(char c, size_t start, size_t end) {
        Key.push_back(c);
        if (FSpans) FSpans->push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
    }
    // The last character also stands for the text up to `end`.
    void Absorb(size_t end) {
        if (FSpans) FSpans->back().End = static_cast<uint32_t>(end);
    }
    // A combining mark goes with the letter before it.
    void AbsorbMark(size_t end) {
        if (!Key.empty() && Key.back() != ' ') Absorb(end);
    }
    // "O G" followed by "O" becomes "OGO": the G moves back, the new O takes its place.
    void JoinOGo(size_t start, size_t end) {
        const size_t n = Key.size();
        Key[n - 2] = 'G';
        Key[n - 1] = 'O';
        if (FSpans) {
            (*FSpans)[n - 2] = (*FSpans)[n - 1];
            (*FSpans)[n - 1] = {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
        }
    }
    void Erase(size_t at) {
        Key.erase(at, 1);
        if (FSpans) FSpans->erase(FSpans->begin() + static_cast<std::ptrdiff_t>(at));
    }

private:
    TKeySpans* FSpans;
};

// Letter X of the text, from `start` to `end`.
void AppendRomanLetter(TKeyBuilder& r, char x, size_t start, size_t end) {
    std::string& key = r.Key;
    if (!key.empty() && key.back() == x) { // doubled letters collapse
        r.Absorb(end);
        return;
    }
    if (x == 'H' && !key.empty()) {
        const char last = key.back();
        if (std::strchr("BCDGJKST", last)) {
            r.Absorb(end);
            return;
        }
        if (last == 'P') {
            key.back() = 'F';
            r.Absorb(end);
            return;
        }
    }
    if (x == 'O' && key.size() > 3 && key.compare(key.size() - 3, 3, "O G") == 0) {
        r.JoinOGo(start, end);
        return;
    }
    r.Append(x, start, end);
}

} // namespace

std::string NormalizeRomanW2A(std::u16string_view text, TKeySpans* spans) {
    TKeyBuilder r(text.size(), spans);
    // Keyed as if a separator came first, so a phrase keys the same at the start of a text as
    // after a line break ("O go" joins into "OGO" in both places); that blank goes at the end.
    r.Append(' ', 0, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // An accented letter is its base letter and combining marks, which are dropped below.
        if (c >= 0xC0)
            if (const char base = CanonicalBase(c)) c = static_cast<unsigned char>(base);
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        if (IsRomanSeparator(c)) {
            if (r.Key.back() != ' ') r.Append(' ', i, i + 1);
        } else if (c >= u'A' && c <= u'Z') {
            AppendRomanLetter(r, c == u'V' ? 'B' : static_cast<char>(c), i, i + 1);
        } else if (IsCombiningMark(c)) {
            r.AbsorbMark(i + 1);
        }
    }
    for (size_t i; (i = r.Key.find(" O GO ")) != std::string::npos;)
        r.Erase(i + 2);
    r.Erase(0);
    return std::move(r.Key);
}

std::string NormalizeEnglishW2A(std::string_view text, TKeySpans* spans) {
    TKeyBuilder r(text.size(), spans);
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            // An accented letter is its base letter and combining marks; the caller lower-cased
            // the text before the letter was decomposed, so its base is lower-cased here.
            const long code = DecodeUtf8(text, i);
            const char base = code > 0 && code <= 0xFFFF ? CanonicalBase(static_cast<char16_t>(code)) : 0;
            if (base >= 'a' && base <= 'z') r.Append(base, start, i);
            if (base >= 'A' && base <= 'Z') r.Append(static_cast<char>(base + 32), start, i);
            if (IsCombiningMark(code)) r.AbsorbMark(i);
            continue;
        }
        ++i;
        if (b <= 32) {
            if (!r.Key.empty() && r.Key.back() != ' ') r.Append(' ', start, i);
        } else if (b >= 'a' && b <= 'z') {
            r.Append(static_cast<char>(b), start, i);
        }
    }
    return std::move(r.Key);
}

std::string RemoveVocalsA(std::string_view text, TKeySpans* spans) {
    std::string r;
    r.reserve(text.size());
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::strchr("aeiouyAEIOUY", c) && c != 0) continue;
        r.push_back(c);
        if (spans) (*spans)[kept++] = (*spans)[i];
    }
    if (spans) spans->resize(kept);
    return r;
}

} // namespace vdp
