/*
 * Converts text between encodings, and trims, compares and escapes it. Both UTF-8 to UTF-16
 * functions loop on DecodeUtf8, which moves the index itself, and hand each code point to
 * AppendUtf16; they differ in whether a bad sequence is replaced or ends the conversion. The
 * trimming, case and HTML functions act on ASCII alone, so multi-byte UTF-8 characters pass
 * through them intact.
 */
#include "util/strutil.h"

namespace vdp {

namespace {

// Expects a code point up to 0x10FFFF. Above 0xFFFF it is split into a surrogate pair: U+1F600
// less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
void AppendUtf16(std::u16string& out, long cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

// The lead byte sets how many continuation bytes follow and supplies the top bits; each
// continuation byte adds six more. E2 82 AC starts at 2, becomes 0x82 and then 0x20AC.
long DecodeUtf8(std::string_view text, size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    long cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and F5 and
        // up land here. Stepping over the byte keeps callers' loops moving.
        ++i;
        return -1;
    }
    size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= text.size()) {
            i = j;
            return -1;
        }
        const auto b = static_cast<unsigned char>(text[j]);
        if ((b & 0xC0) != 0x80) {
            // The offending byte is left for the next call, as it may start a valid character: in
            // E2 41 the "A" survives.
            i = j;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Moved before the range checks, so a complete but forbidden sequence such as ED A0 80 is
    // consumed whole and yields one error, not three. Two-byte forms need no overlong check
    // because C2 already starts at 0x80.
    i = j;
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    return cp;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        long cp = DecodeUtf8(text, i);
        AppendUtf16(out, cp < 0 ? 0xFFFD : cp);
    }
    return out;
}

bool TryUtf8ToUtf16(std::string_view text, std::u16string& out) {
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        long cp = DecodeUtf8(text, i);
        if (cp < 0) {
            out.clear();
            return false;
        }
        AppendUtf16(out, cp);
    }
    return true;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        long cp = text[i];
        // A high surrogate counts only with a low one right after it. The pair D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step skips the second half. A high
        // surrogate at the end of the text falls to the replacement branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string Latin1ToUtf16(std::string_view text) {
    // Latin-1 byte values equal their code points, so widening is the whole conversion. The
    // unsigned cast keeps 0xE9 from being sign-extended to 0xFFE9.
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    return out;
}

std::string TrimLeft(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && IsBlank(text[b]))
        ++b;
    return std::string(text.substr(b));
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    // Stopping at b makes text of nothing but blanks come out empty.
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::u16string TrimW(std::u16string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] <= 32)
        ++b;
    while (e > b && text[e - 1] <= 32)
        --e;
    return std::u16string(text.substr(b, e - b));
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    // Changing ASCII case never changes the length, so unequal sizes cannot match, and the loop
    // may index both texts.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr shortens the count for a text smaller than the prefix, which then compares unequal.
    // An empty prefix matches any text.
    return text.substr(0, prefix.size()) == prefix;
}

// Works on bytes, so a UTF-8 "é" becomes "%C3%A9". "%" is itself encoded unless kept, so encoding
// twice turns "%20" into "%2520".
std::string PercentEncode(std::string_view text, std::string_view keep) {
    static const char* const Hex = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved || keep.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += Hex[b >> 4];
            out += Hex[b & 15];
        }
    }
    return out;
}

// One pass over the input, so the "&" of an entity just written is not escaped again. Calling it
// on text already escaped does so: "&amp;" becomes "&amp;amp;".
std::string HtmlEscape(std::string_view text, bool apostrophes) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += apostrophes ? "&#39;" : "'";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace vdp
