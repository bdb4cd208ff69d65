#include "util/versions.h"

#include <gtest/gtest.h>

namespace vdp {
namespace {

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(Versions, CompareVersionStr) {
    const struct {
        const char* A;
        const char* B;
        int Want; // sign only
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 0},
        {"1.2.1", "1.2", 1},
        {"1.2", "1.2.1", -1},
        {"2.0", "10.0", -1},
        {"1.0.0.12", "1.0.0.9", 1},
        {"", "", 0},
        {"1", "", 1},
        {"1.", "1", 0},
        // a part that is not a number counts as 0
        {"1.a", "1.0", 0},
        {"1.0b", "1", 0},
        {"v2", "1", -1},
        // a dot that comes first ends the parsing: "..2" is not a number
        {"1..2", "1.0.2", -1},
        {"2147483647", "-2147483648", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(CompareVersionStr(c.A, c.B)), c.Want) << c.A << " vs " << c.B;
        EXPECT_EQ(Sign(CompareVersionStr(c.B, c.A)), -c.Want) << c.B << " vs " << c.A;
    }
    EXPECT_EQ(CompareVersionStr("", "1"), -1);
}

} // namespace
} // namespace vdp
