/*
 * Works out, from strings and numbers alone, what a request's headers ask for and how the reply
 * words it. PlanRanges splits the header at commas, has ReadSpec read and clip each element with
 * the help of Number, then sorts and merges what remains into a plan; ContentRange puts one such
 * part into words. MatchesETag and HttpDate stand apart from that path. The functions share no
 * state, so calls from several threads do not affect each other.
 */
#include "server_http.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <optional>

namespace vdp {
namespace {

std::string Trimmed(const std::string& text, size_t from, size_t to) {
    while (from < to && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    while (to > from && std::isspace(static_cast<unsigned char>(text[to - 1])))
        --to;
    return text.substr(from, to - from);
}

// Digits only, no sign, no overflow; empty text gives nothing.
std::optional<uint64_t> Number(const std::string& text) {
    // Up to 19 digits always fit in 64 bits, while a 20-digit number may not.
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

// Valid without a Range still counts as an element in PlanRanges, so a header whose elements all
// miss the file ends as 416. An element that is not Valid makes PlanRanges ignore the whole
// header.
struct TSpec {
    bool Valid = false;
    std::optional<TByteRange> Range; // clipped to the file; none when it lies beyond its end
};

// "a-b", "a-" or "-n", clipped to `size` bytes.
TSpec ReadSpec(const std::string& spec, uint64_t size) {
    const size_t dash = spec.find('-');
    if (dash == std::string::npos) return {};
    const std::optional<uint64_t> first = Number(spec.substr(0, dash));
    const std::optional<uint64_t> last = Number(spec.substr(dash + 1));
    if (!first) {
        if (!last) return {};
        if (*last == 0 || size == 0) return {true, std::nullopt};
        // For 1200 bytes "-500" gives 700-1199, and "-5000" is cut to the size and gives 0-1199
        // instead of wrapping below zero.
        return {true, TByteRange{size - std::min(*last, size), size - 1}};
    }
    if (last && *last < *first) return {};
    // Also catches an empty file, so size - 1 below cannot wrap.
    if (*first >= size) return {true, std::nullopt};
    return {true, TByteRange{*first, last ? std::min(*last, size - 1) : size - 1}};
}

} // namespace

TRangePlan PlanRanges(const std::string& header, uint64_t size, size_t maxParts) {
    const std::string unit = "bytes=";
    if (header.compare(0, unit.size(), unit) != 0) return {};
    std::vector<TByteRange> ranges;
    size_t specs = 0;
    for (size_t start = unit.size(); start <= header.size();) {
        size_t end = header.find(',', start);
        if (end == std::string::npos) end = header.size();
        const std::string spec = Trimmed(header, start, end);
        start = end + 1;
        if (spec.empty()) continue; // "bytes=0-1,,5-6" has an empty element, which HTTP allows
        const TSpec read = ReadSpec(spec, size);
        if (!read.Valid) return {};
        ++specs;
        if (read.Range) ranges.push_back(*read.Range);
    }
    if (specs == 0) return {};
    if (ranges.empty()) return {raUnsatisfiable, {}};

    // The merge compares a range with the last part only, which is enough once they are in order
    // of First.
    std::sort(ranges.begin(), ranges.end(),
              [](const TByteRange& a, const TByteRange& b) { return a.First < b.First; });
    std::vector<TByteRange> parts{ranges.front()};
    for (const TByteRange& range : ranges) {
        TByteRange& last = parts.back();
        // The + 1 joins neighbours too: 0-99 and 100-199 become 0-199, while 0-99 and 101-199 stay
        // two parts. The first range meets itself here, which changes nothing.
        if (range.First <= last.Last + 1)
            last.Last = std::max(last.Last, range.Last);
        else
            parts.push_back(range);
    }
    // Counted after merging, so many small ranges that overlap can still be served.
    if (parts.size() > maxParts) return {raUnsatisfiable, {}};
    return {raPartial, parts};
}

std::string ContentRange(const TByteRange& range, uint64_t size) {
    return "bytes " + std::to_string(range.First) + "-" + std::to_string(range.Last) + "/" +
           std::to_string(size);
}

bool MatchesETag(const std::string& ifNoneMatch, const std::string& etag) {
    // Drops outer blanks and the weak mark, so W/"a" and "a" compare as equal.
    const auto opaque = [](std::string tag) {
        tag.erase(0, tag.find_first_not_of(" \t"));
        tag.erase(tag.find_last_not_of(" \t") + 1);
        return tag.rfind("W/", 0) == 0 ? tag.substr(2) : tag;
    };
    if (opaque(ifNoneMatch) == "*") return true;
    const std::string wanted = opaque(etag);
    for (size_t start = 0; start <= ifNoneMatch.size();) {
        size_t end = ifNoneMatch.find(',', start);
        if (end == std::string::npos) end = ifNoneMatch.size();
        if (opaque(ifNoneMatch.substr(start, end - start)) == wanted) return true;
        start = end + 1;
    }
    return false;
}

std::string HttpDate(time_t time) {
    struct tm parts {};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

} // namespace vdp
