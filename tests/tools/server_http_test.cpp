// The update server's reading of Range and If-None-Match: what a request gets, and that no Range
// header makes it send more than the file.

#include "server_http.h"

#include <gtest/gtest.h>

namespace vdp {
namespace {

struct TRangeCase {
    const char* Header;
    uint64_t Size;
    TRangeAnswer Answer;
    std::vector<TByteRange> Parts;
};

std::string Many(const std::string& spec, int count) {
    std::string header = "bytes=";
    for (int i = 0; i < count; ++i)
        header += (i ? "," : "") + spec;
    return header;
}

TEST(PlanRanges, ClipsSortsMergesAndBoundsTheParts) {
    const std::vector<TRangeCase> cases = {
        {"", 1000, raWhole, {}},
        {"items=0-5", 1000, raWhole, {}}, // not a bytes range: ignored
        {"bytes=5-2", 1000, raWhole, {}}, // malformed: ignored
        {"bytes=a-b", 1000, raWhole, {}}, //
        {"bytes=", 1000, raWhole, {}},    //
        {"bytes=-", 1000, raWhole, {}},   //
        {"bytes=0-99", 1000, raPartial, {{0, 99}}},
        {"bytes=990-2000", 1000, raPartial, {{990, 999}}}, // clipped to the end
        {"bytes=990-", 1000, raPartial, {{990, 999}}},
        {"bytes=-10", 1000, raPartial, {{990, 999}}}, // the last ten
        {"bytes=-5000", 1000, raPartial, {{0, 999}}},
        {"bytes=1000-", 1000, raUnsatisfiable, {}}, // starts past the end
        {"bytes=-0", 1000, raUnsatisfiable, {}},
        {"bytes=0-0", 0, raUnsatisfiable, {}},               // an empty file has no bytes to give
        {"bytes=2000-3000, 0-1", 1000, raPartial, {{0, 1}}}, // the part past the end is dropped
        {"bytes= 0-9 ,, 20-29", 1000, raPartial, {{0, 9}, {20, 29}}},
        {"bytes=20-29,0-9", 1000, raPartial, {{0, 9}, {20, 29}}}, // sorted
        {"bytes=0-9,5-20,21-30", 1000, raPartial, {{0, 30}}},     // overlapping and touching merged
        {"bytes=0-9,-995", 1000, raPartial, {{0, 999}}},          //
        {"bytes=99999999999999999999-", 1000, raWhole, {}},       // too large to be a number
    };
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(c.Header);
        const TRangePlan plan = PlanRanges(c.Header, c.Size);
        EXPECT_EQ(plan.Answer, c.Answer);
        EXPECT_EQ(plan.Parts, c.Parts);
    }
}

// Fifty times the whole file is the whole file once; many separate small ranges are refused.
TEST(PlanRanges, ManyRangesNeverMultiplyTheFile) {
    const uint64_t size = 17'000'000;
    const TRangePlan whole = PlanRanges(Many("0-", 50), size);
    EXPECT_EQ(whole.Answer, raPartial);
    EXPECT_EQ(whole.Parts, (std::vector<TByteRange>{{0, size - 1}}));

    std::string spread = "bytes=";
    for (int i = 0; i <= int(MaxRangeParts); ++i)
        spread += (i ? "," : "") + std::to_string(i * 100) + "-" + std::to_string(i * 100 + 9);
    EXPECT_EQ(PlanRanges(spread, size).Answer, raUnsatisfiable);
    EXPECT_EQ(PlanRanges(spread, size, MaxRangeParts + 1).Parts.size(), MaxRangeParts + 1);
}

TEST(ContentRange, NamesTheBytesAndTheWhole) {
    EXPECT_EQ(ContentRange({0, 99}, 1234), "bytes 0-99/1234");
}

TEST(MatchesETag, ComparesTheTagsOfTheListWeakly) {
    const std::string tag = "\"r5-abc-40\"";
    struct TCase {
        const char* IfNoneMatch;
        bool Matches;
    };
    for (const TCase& c : std::vector<TCase>{{"\"r5-abc-40\"", true},
                                             {"W/\"r5-abc-40\"", true},
                                             {"\"x\", \"r5-abc-40\"", true},
                                             {" * ", true},
                                             {"\"r5-abc-4\"", false},
                                             {"r5-abc-40", false},
                                             {"\"r5-abc-40-gzip\"", false},
                                             {"", false}}) {
        SCOPED_TRACE(c.IfNoneMatch);
        EXPECT_EQ(MatchesETag(c.IfNoneMatch, tag), c.Matches);
    }
}

TEST(HttpDate, IsTheFormatHttpPrefers) {
    EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
}

} // namespace
} // namespace vdp
