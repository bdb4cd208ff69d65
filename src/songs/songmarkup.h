#pragma once
// A song's text as the song page shows it. Song data comes from the database and the update
// server, unsigned and maybe over plain HTTP: it is content, never part of the page's own markup.

#include <string>
#include <string_view>

namespace vdp {

// `text` as HTML: the text escaped, with the formatting songs use kept bare, whether written in
// square brackets as the songs do ("[i]...[/i]") or in angle brackets: b, i, u, em, strong, sub,
// sup, br. A link is kept only when it leads to a web page (http or https), with the page's host
// shown after it; every other tag and every attribute is dropped (its text stays as text). Tags
// left open are closed at the end. The search's match marks (bytes 1 to 3) pass through.
std::string SongTextHtml(std::string_view text);

// True when the place before byte `at` of `text` lies inside a tag of its markup ("[i]", "<b>").
bool InSongMarkup(std::string_view text, size_t at);

// The host (and port) of an http or https address, lower-cased; empty for any other address or
// one whose host holds anything but letters, digits, dots, hyphens, a port or brackets.
std::string WebHost(const std::string& url);

} // namespace vdp
