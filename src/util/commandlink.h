#pragma once
// How every page, menu and test writes a command of the program: "cmd:word", "cmd:word=value",
// and for the playlist commands "cmd:pl=op@token". The words and what they do are listed in
// controller/commandtable.cpp; the pages below the controller write their links here.

#include <string>
#include <string_view>

namespace vdp {

// Ctrl and Shift as they were held when a link or a menu command was chosen.
struct TKeyModifiers {
    bool Ctrl = false;
    bool Shift = false;
};

// "cmd:word", or "cmd:word=value" when there is a value.
std::string CommandHref(std::string_view word, std::string_view value = {});
// "cmd:word=op@token", or "cmd:word=op" without a token (the playlist commands).
std::string CommandHref(std::string_view word, std::string_view op, std::string_view token);
// <a href="HREF">CAPTION</a>, the caption being HTML already.
std::string CommandAnchor(const std::string& href, std::string_view caption);

} // namespace vdp
