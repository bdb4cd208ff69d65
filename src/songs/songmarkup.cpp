#include "songs/songmarkup.h"
#include "util/strutil.h"

#include <algorithm>
#include <vector>

namespace vdp {

namespace {

// The formatting a song's text may keep; "br" stands alone.
constexpr std::string_view Kept[] = {"b", "i", "u", "em", "strong", "sub", "sup", "br"};

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A tag of the text's markup at `at` ("<" or "["): its name (small letters), whether it closes,
// its attributes' text and where it ends; empty name when the bracket opens no tag.
struct TTag {
    std::string Name;
    bool Closing = false;
    std::string_view Attributes;
    size_t End = 0; // just after the closing bracket
};

TTag ReadTag(std::string_view text, size_t at) {
    TTag tag;
    const char close = text[at] == '<' ? '>' : ']';
    size_t i = at + 1;
    if (i < text.size() && text[i] == '/') {
        tag.Closing = true;
        ++i;
    }
    const size_t nameStart = i;
    while (i < text.size() && (IsLetter(text[i]) || (i > nameStart && text[i] >= '0' && text[i] <= '9')))
        ++i;
    if (i == nameStart) return {};
    const size_t end = text.find(close, i);
    // A name runs into a blank, a slash or the closing bracket; anything else is no tag ("[1a]").
    if (end == std::string_view::npos || (i < end && text[i] != ' ' && text[i] != '/' && text[i] != '\t'))
        return {};
    // Within one line: a bracket left open is text.
    if (text.substr(at, end - at).find('\n') != std::string_view::npos) return {};
    tag.Name = LowerCase(text.substr(nameStart, i - nameStart));
    tag.Attributes = text.substr(i, end - i);
    tag.End = end + 1;
    return tag;
}

// The value of attribute `name` ("href") in an attribute text, quoted or not.
std::string AttributeValue(std::string_view attributes, std::string_view name) {
    const std::string lower = LowerCase(attributes);
    for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
        if (at > 0 && IsLetter(lower[at - 1])) continue;
        size_t i = at + name.size();
        while (i < lower.size() && lower[i] == ' ')
            ++i;
        if (i >= lower.size() || lower[i] != '=') continue;
        ++i;
        while (i < lower.size() && lower[i] == ' ')
            ++i;
        if (i >= lower.size()) return {};
        if (lower[i] == '"' || lower[i] == '\'') {
            const size_t end = lower.find(lower[i], i + 1);
            return std::string(
                attributes.substr(i + 1, (end == std::string::npos ? lower.size() : end) - i - 1));
        }
        size_t end = i;
        while (end < lower.size() && lower[end] != ' ' && lower[end] != '\t')
            ++end;
        return std::string(attributes.substr(i, end - i));
    }
    return {};
}

} // namespace

// The host of a web address (http or https), or empty for any other address.
std::string WebHost(const std::string& url) {
    const std::string lower = LowerCase(Trim(url));
    size_t start;
    if (StartsWith(lower, "http://"))
        start = 7;
    else if (StartsWith(lower, "https://"))
        start = 8;
    else
        return {};
    size_t end = start;
    while (end < lower.size() && lower[end] != '/' && lower[end] != '?' && lower[end] != '#')
        ++end;
    std::string host = lower.substr(start, end - start);
    if (const size_t user = host.rfind('@'); user != std::string::npos) host.erase(0, user + 1);
    // Letters, digits, dots, hyphens and a port: nothing that could hide another address.
    const bool plain = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return IsLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
               c == ']';
    });
    return plain ? host : std::string();
}

bool InSongMarkup(std::string_view text, size_t at) {
    if (at == 0) return false;
    for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'<', '>'}}) {
        const size_t opened = text.rfind(open, at - 1);
        if (opened == std::string_view::npos) continue;
        const size_t closed = text.find(close, opened);
        if ((closed == std::string_view::npos || closed >= at) && !ReadTag(text, opened).Name.empty())
            return true;
    }
    return false;
}

std::string SongTextHtml(std::string_view text) {
    std::string html;
    html.reserve(text.size() + text.size() / 8);
    std::vector<std::string> open; // kept tags open, innermost last
    std::string linkHost;          // the host of the link open, if one is
    auto closeLink = [&] {
        if (linkHost.empty()) return;
        html += "</a> <font size=-1>(" + HtmlEscape(linkHost) + ")</font>";
        linkHost.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const TTag tag = c == '<' || c == '[' ? ReadTag(text, i) : TTag();
        if (tag.Name.empty()) {
            const size_t next = std::min(text.find_first_of("<[", i + 1), text.size());
            html += HtmlEscape(text.substr(i, next - i), false);
            i = next;
            continue;
        }
        i = tag.End;
        if (tag.Name == "a") {
            closeLink();
            if (tag.Closing) continue;
            const std::string url = Trim(AttributeValue(tag.Attributes, "href"));
            linkHost = WebHost(url);
            if (!linkHost.empty()) html += "<a href=\"" + HtmlEscape(url) + "\">";
            continue;
        }
        if (std::find(std::begin(Kept), std::end(Kept), tag.Name) == std::end(Kept)) continue; // dropped
        if (tag.Name == "br") {
            if (!tag.Closing) html += "<br>";
            continue;
        }
        if (!tag.Closing) {
            html += "<" + tag.Name + ">";
            open.push_back(tag.Name);
            continue;
        }
        // A closing tag closes what was opened after its own opening tag too; one never opened
        // is dropped.
        const auto at = std::find(open.rbegin(), open.rend(), tag.Name);
        if (at == open.rend()) continue;
        const size_t keep = static_cast<size_t>(open.rend() - at) - 1;
        while (open.size() > keep) {
            html += "</" + open.back() + ">";
            open.pop_back();
        }
    }
    closeLink();
    while (!open.empty()) {
        html += "</" + open.back() + ">";
        open.pop_back();
    }
    return html;
}

} // namespace vdp
