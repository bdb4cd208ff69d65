#pragma once
// What a request's conditional and Range headers ask of the server. The ranges are planned as the
// server will send them: clipped to the file, sorted and merged where they overlap or touch, and
// never more than a few, so no request can make it send more than the file plus part headers.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace vdp {

struct TByteRange {
    uint64_t First = 0, Last = 0; // both included
    uint64_t Length() const { return Last - First + 1; }
    bool operator==(const TByteRange&) const = default;
};

enum TRangeAnswer {
    raWhole,         // no usable Range header: the whole file, 200
    raPartial,       // Parts, 206 (one part plain, several as multipart/byteranges)
    raUnsatisfiable, // 416
};

struct TRangePlan {
    TRangeAnswer Answer = raWhole;
    std::vector<TByteRange> Parts;
};

// At most this many parts are sent after merging; a request that still needs more is refused.
inline constexpr size_t MaxRangeParts = 8;

// Plans the answer to `header` (the Range header's value, empty when absent) for a file of `size`
// bytes. A header that is not a bytes range is ignored, as HTTP allows.
TRangePlan PlanRanges(const std::string& header, uint64_t size, size_t maxParts = MaxRangeParts);

// "bytes 0-99/1234"
std::string ContentRange(const TByteRange& range, uint64_t size);

// Whether an If-None-Match value names `etag` ("*" names any), compared as HTTP says (weakly).
bool MatchesETag(const std::string& ifNoneMatch, const std::string& etag);

// `time` (seconds since 1970) as an HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string HttpDate(time_t time);

} // namespace vdp
