/*
 * Joins the pieces of a command link exactly as given; the form with a token builds its value
 * first and leaves the rest to the simpler form.
 */
#include "util/commandlink.h"

namespace vdp {

std::string CommandHref(std::string_view word, std::string_view value) {
    std::string href = "cmd:";
    href += word;
    if (!value.empty()) {
        href += '=';
        href += value;
    }
    return href;
}

std::string CommandHref(std::string_view word, std::string_view op, std::string_view token) {
    std::string value(op);
    if (!token.empty()) {
        value += '@';
        value += token;
    }
    // Word "pl", op "x" and token "7" give "cmd:pl=x@7".
    return CommandHref(word, value);
}

std::string CommandAnchor(const std::string& href, std::string_view caption) {
    std::string anchor = "<a href=\"" + href + "\">";
    anchor += caption;
    return anchor + "</a>";
}

} // namespace vdp
