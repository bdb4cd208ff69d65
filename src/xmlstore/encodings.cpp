/*
 * Hides angle brackets in values and restores them, decodes entities and percent escapes, and
 * takes start tags apart. For writing, EncodeNodeValue lets ChooseEncoding pick a reversible form
 * and returns its code beside the text; DecodeNodeValue needs that code to choose the inverse.
 * ParseTag cuts a tag into raw tokens, AddToken tidies them into list entries, and
 * ExtractAttrValue searches the result. The functions share no changing state.
 */
#include "xmlstore/encodings.h"

#include "util/strutil.h"

#include <array>
#include <cstring>

namespace vdp {

namespace {

constexpr std::array<signed char, 256> MakeHexTable() {
    std::array<signed char, 256> t{};
    for (auto& v : t)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<signed char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<signed char>(c - 'a' + 10);
    return t;
}

// Hexadecimal digit values, -1 for every other byte.
constexpr std::array<signed char, 256> HexValue = MakeHexTable();

int Hex(char c) {
    // Where char is signed, a byte above 127 would index the table with a negative number without
    // the cast.
    return HexValue[static_cast<unsigned char>(c)];
}

std::string ReplaceAngles(std::string_view value, char open, char close) {
    std::string out(value);
    for (auto& c : out) {
        if (c == '<')
            c = open;
        else if (c == '>')
            c = close;
    }
    return out;
}

void ReplaceBytes(std::string& text, char from1, char to1, char from2, char to2) {
    for (auto& c : text) {
        if (c == from1)
            c = to1;
        else if (c == from2)
            c = to2;
    }
}

bool IsBlank(char c) {
    // Control characters count as blanks too. The cast keeps UTF-8 bytes above 127 from comparing
    // as negative and passing for blanks.
    return static_cast<unsigned char>(c) <= 32;
}

// Removes one pair of matching enclosing quotation marks.
std::string Unquote(std::string_view s) {
    // The size test keeps a lone quotation mark from serving as both ends.
    if (s.size() > 1 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return std::string(s.substr(1, s.size() - 2));
    return std::string(s);
}

// name='value' / name="value" -> name=value
std::string UnquoteValue(const std::string& token) {
    // Only the first = divides, so a='x=y' becomes a=x=y.
    size_t eq = token.find('=');
    if (eq == std::string::npos) return token;
    return token.substr(0, eq + 1) + Unquote(std::string_view(token).substr(eq + 1));
}

void AddToken(std::string_view raw, std::vector<std::string>& list) {
    std::string token = Trim(raw);
    if (token.empty()) return;
    // A token that starts with = belongs to the name before it: b ="c" arrives as b and ="c", and
    // is stored as b=c.
    if (token[0] == '=' && !list.empty()) {
        list.back() += "=" + Unquote(std::string_view(token).substr(1));
        return;
    }
    token = UnquoteValue(Unquote(token));
    if (!list.empty()) {
        const std::string& prev = list.back();
        size_t eq = prev.find('=');
        if (eq != std::string::npos && eq + 1 == prev.size()) {
            list.back() += token;
            return;
        }
    }
    list.push_back(std::move(token));
}

} // namespace

// The replacement brackets must not occur in the value already, or decoding would turn the
// original ones into angles too. So a<b gives S, x[0]<b gives C, and a value holding <, [ and {
// gives U.
const char* ChooseEncoding(std::string_view value) {
    // Nearly every value holds no angle bracket: answer those with two memchr scans.
    const void* data = value.data();
    const size_t n = value.size();
    if (!std::memchr(data, '<', n) && !std::memchr(data, '>', n)) return "";
    if (!std::memchr(data, '[', n) && !std::memchr(data, ']', n)) return "S";
    if (!std::memchr(data, '{', n) && !std::memchr(data, '}', n)) return "C";
    return "U";
}

void EncodeNodeValue(std::string_view value, std::string& encoded, std::string& method) {
    method = ChooseEncoding(value);
    if (method.empty())
        encoded = value;
    else if (method == "S")
        encoded = ReplaceAngles(value, '[', ']');
    else if (method == "C")
        encoded = ReplaceAngles(value, '{', '}');
    else
        encoded = XMLEncode_URL(value);
}

std::string DecodeNodeValue(std::string_view text, std::string_view method) {
    std::string m = UpperCase(method);
    // One pass only: the encoder escaped each % once, so %253C must come back as the text %3C and
    // not as <.
    if (m == "U" || m == "URL") return XMLDecode_URL(std::string(text), false);
    if (m == "H" || m == "HTML" || m == "XML") return XMLDecode_HTML(text);
    // An empty or unknown method leaves the text as it is.
    std::string out(text);
    if (m == "S")
        ReplaceBytes(out, '[', '<', ']', '>');
    else if (m == "C")
        ReplaceBytes(out, '{', '<', '}', '>');
    return out;
}

std::string XMLEncode_URL(std::string_view text) {
    size_t special = 0;
    for (char c : text)
        if (c == '%' || c == '<' || c == '>') ++special;
    if (special == 0) return std::string(text);
    // Each special byte grows from one to three, so the size is known up front: a<b needs 3 + 2 =
    // 5 bytes for a%3Cb.
    std::string out(text.size() + 2 * special, '\0');
    char* p = out.data();
    for (char c : text) {
        const char* code = c == '%' ? "%25" : c == '<' ? "%3C" : c == '>' ? "%3E" : nullptr;
        if (code) {
            std::memcpy(p, code, 3);
            p += 3;
        } else {
            *p++ = c;
        }
    }
    return out;
}

std::string XMLDecode_URL(std::string text, bool repeat) {
    for (;;) {
        // Decodes in place: w never overtakes r, because an escape reads three bytes and writes
        // one.
        size_t n = text.size(), w = 0;
        bool decoded = false;
        for (size_t r = 0; r < n;) {
            int hi, lo;
            // An escape that is cut off or has a wrong digit, such as %4 at the end or %G1, is
            // copied as it stands.
            if (text[r] == '%' && r + 2 < n && (hi = Hex(text[r + 1])) >= 0 && (lo = Hex(text[r + 2])) >= 0) {
                text[w++] = static_cast<char>(hi * 16 + lo);
                r += 3;
                decoded = true;
            } else {
                text[w++] = text[r++];
            }
        }
        if (!decoded) return text;
        text.resize(w);
        // With `repeat`, %253C becomes %3C, then <, and a third pass finds nothing. Each pass that
        // decodes shortens the text, so the loop ends.
        if (!repeat) return text;
    }
}

std::string XMLDecode_HTML(std::string_view text) {
    const size_t n = text.size();
    if (n <= 3 || std::memchr(text.data(), '&', n) == nullptr) return std::string(text);
    std::string out;
    out.reserve(n);
    size_t i = 0;
    // The shortest entity has four characters, so the last three can start none and are copied
    // after the loop.
    for (; i + 3 < n;) {
        if (text[i] == '&') {
            std::string_view next = text.substr(i + 1);
            if (next.starts_with("lt;")) {
                out.push_back('<');
                i += 4;
            } else if (next.starts_with("gt;")) {
                out.push_back('>');
                i += 4;
            } else if (next.starts_with("amp;")) {
                // The decoded & is not looked at again, so &amp;lt; yields &lt; and not <.
                out.push_back('&');
                i += 5;
            } else {
                out.push_back('&');
                ++i;
            }
        } else {
            out.push_back(text[i++]);
        }
    }
    if (i < n) out.append(text.substr(i));
    return out;
}

std::string XMLDecode_Attribute(std::string_view text) {
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == '&')
            for (const auto& [entity, c] : entities)
                if (text.substr(i).starts_with(entity)) {
                    out.push_back(c);
                    i += entity.size();
                    decoded = true;
                    break;
                }
        if (!decoded) out.push_back(text[i++]);
    }
    return out;
}

std::string URLDecodeA(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            if (i + 2 >= n) break; // a broken escape at the end drops the rest
            int hi = Hex(text[i + 1]), lo = Hex(text[i + 2]);
            // A bad pair such as %zz vanishes whole: i += 2 and the loop's own step pass over all
            // three characters.
            if (hi >= 0 && lo >= 0) out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void ParseTag(std::string_view tag, std::vector<std::string>& list) {
    list.clear();
    std::string t = Trim(tag);
    if (t.size() <= 2 || t.front() != '<' || t.back() != '>') return;
    // The blank in place of > ends a last unquoted token, so that token needs no case of its own.
    t.back() = ' ';

    size_t start = std::string::npos; // start of the current token
    char quote = 0;                   // the open quotation mark, 0 when none
    for (size_t i = 1; i < t.size(); ++i) {
        char c = t[i];
        if (start == std::string::npos) {
            if (IsBlank(c)) continue;
            start = i;
        }
        // Only the mark that opened a quotation closes it, and blanks inside do not split: t="it's
        // on" stays one token.
        if (c == '"' || c == '\'') {
            if (quote == 0) {
                quote = c;
            } else if (quote == c) {
                quote = 0;
                AddToken(std::string_view(t).substr(start, i + 1 - start), list);
                start = std::string::npos;
            }
        } else if (quote == 0 && IsBlank(c)) {
            AddToken(std::string_view(t).substr(start, i - start), list);
            start = std::string::npos;
        }
    }
    // Reached when a quotation mark is never closed: the rest of the tag becomes one token.
    if (start != std::string::npos) AddToken(std::string_view(t).substr(start), list);
}

std::string ExtractAttrValue(std::string_view tag, std::string_view name) {
    std::vector<std::string> list;
    ParseTag(tag, list);
    // With the = in the prefix, a search for ID does not stop at IDX=5. The first match wins, and
    // its value is returned without decoding entities.
    const std::string prefix = UpperCase(Trim(name)) + "=";
    for (const auto& entry : list) {
        if (UpperCase(std::string_view(entry).substr(0, prefix.size())) == prefix)
            return entry.substr(entry.find('=') + 1);
    }
    return {};
}

std::string ObscureValue(std::string_view value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "~OB1:";
    out.reserve(out.size() + 2 * value.size());
    unsigned char key = 0x5A;
    for (char c : value) {
        unsigned char b = static_cast<unsigned char>(c) ^ key;
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
        // The key changes with each position, so equal characters come out differently: for AA the
        // keys are 5A and ED, 41 xor 5A is 1B, 41 xor ED is AC, and the result is ~OB1:1BAC.
        key = static_cast<unsigned char>(key * 31 + 7);
    }
    return out;
}

} // namespace vdp
