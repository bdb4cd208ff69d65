/*
 * Checks the rectangle arithmetic and the rules that bring a window back onto a monitor. TRect
 * holds four edges while TFormBounds holds a corner and a size, so a form's right edge is Left +
 * Width. The placement tests share two monitors that touch at x = 1920, with areas of 1920x1055
 * and 1280x1024.
 */
#include "util/geometry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vdp {

// Stays outside the unnamed namespace, next to the type, so that argument-dependent lookup finds
// it when gtest prints a failed comparison.
std::ostream& operator<<(std::ostream& out, const TFormBounds& f) {
    return out << '(' << f.Left << ',' << f.Top << ' ' << f.Width << 'x' << f.Height << ')';
}

namespace {

// A 1920x1080 screen with a 25-pixel top bar, and a second one to its right.
const std::vector<TRect> kTwoMonitors = {{0, 25, 1920, 1080}, {1920, 0, 3200, 1024}};

TEST(Geometry, Rectangles) {
    TRect r;
    EXPECT_TRUE(SetRect(r, 10, 20, 30, 40));
    // A positive amount grows a side and a negative one shrinks it: 10 - 5 and 30 + 5 across, 20 +
    // 2 and 40 - 2 down.
    EXPECT_TRUE(InflateRect(r, 5, -2));
    EXPECT_EQ(r, (TRect{5, 22, 35, 38}));
}

TEST(Geometry, IsFormInMonitor) {
    // Without an index the first monitor is used, so a form at x = 2000 scores 0 there and full
    // marks with index 1. In the fourth row 100 + 1820 = 1920 equals the right edge, which already
    // costs fimWhole.
    const struct {
        TFormBounds Form;
        std::optional<size_t> Monitor;
        int Want;
    } cases[] = {
        {{100, 100, 800, 600}, std::nullopt, fimWhole | fimTopLeft | fimAnyCorner},
        {{1500, 100, 800, 600}, std::nullopt, fimTopLeft | fimAnyCorner}, // out to the right
        {{-300, 100, 800, 600}, std::nullopt, fimAnyCorner},              // only bottom-right inside
        {{100, 100, 1820, 600}, std::nullopt, fimTopLeft | fimAnyCorner}, // right edge is exclusive
        {{2000, 100, 800, 600}, std::nullopt, 0},
        {{2000, 100, 800, 600}, 1, fimWhole | fimTopLeft | fimAnyCorner},
        {{2000, 100, 800, 600}, 7, 0}, // no such monitor: the first one
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFormInMonitor(c.Form, kTwoMonitors, c.Monitor), c.Want) << c.Form;
    EXPECT_EQ(IsFormInMonitor({100, 100, 10, 10}, {}), 0);
}

TEST(Geometry, KeepFormInViewOnAGivenMonitor) {
    // A form that sticks out is pushed back by its far edges: 1920 - 800 = 1120 and 1080 - 600 =
    // 480. One that is too wide would land at 1920 - 2500 = -580, so the left edge is applied
    // last. Resizing cuts the height to 1080 - 25 = 1055.
    const struct {
        const char* What;
        TFormBounds Form;
        bool MoveIfPartlyOut;
        bool Resize;
        bool Moved;
        TFormBounds Want;
    } cases[] = {
        {"wholly inside", {100, 100, 800, 600}, true, true, false, {100, 100, 800, 600}},
        {"partly out, left alone", {1500, 700, 800, 600}, false, false, false, {1500, 700, 800, 600}},
        {"partly out right and bottom", {1500, 700, 800, 600}, true, false, true, {1120, 480, 800, 600}},
        {"top-left outside moves anyway", {-50, 0, 800, 600}, false, false, true, {0, 25, 800, 600}},
        {"too big: left and top win", {0, 25, 2500, 1200}, true, false, true, {0, 25, 2500, 1200}},
        {"too big, resized", {300, 300, 2500, 1200}, false, true, true, {0, 25, 1920, 1055}},
    };
    for (const auto& c : cases) {
        TFormBounds form = c.Form;
        EXPECT_EQ(KeepFormInView(form, kTwoMonitors, 0, c.MoveIfPartlyOut, c.Resize), c.Moved) << c.What;
        EXPECT_EQ(form, c.Want) << c.What;
    }
}

TEST(Geometry, KeepFormInViewChoosesTheMonitor) {
    // The monitor under the top-left corner comes first, then one that holds another corner, then
    // the first in the list. On the second monitor the lowest top is 1024 - 600 = 424. The form at
    // (1900, -500) has its bottom-right corner at (2700, 100), so it moves to that monitor's
    // origin.
    const struct {
        const char* What;
        TFormBounds Form;
        bool Moved;
        TFormBounds Want;
    } cases[] = {
        {"wholly on the second monitor", {2000, 100, 800, 600}, false, {2000, 100, 800, 600}},
        {"top-left on the second, out at its bottom", {2000, 900, 800, 600}, true, {2000, 424, 800, 600}},
        {"straddling both: the top-left decides", {1800, 100, 800, 600}, true, {1120, 100, 800, 600}},
        {"only the bottom-right on the second", {1900, -500, 800, 600}, true, {1920, 0, 800, 600}},
        {"nowhere: the first monitor", {5000, 5000, 800, 600}, true, {1120, 480, 800, 600}},
    };
    for (const auto& c : cases) {
        TFormBounds form = c.Form;
        EXPECT_EQ(KeepFormInView(form, kTwoMonitors), c.Moved) << c.What;
        EXPECT_EQ(form, c.Want) << c.What;
    }
}

TEST(Geometry, KeepFormInViewWithoutMonitors) {
    TFormBounds form{5000, 5000, 800, 600};
    EXPECT_FALSE(KeepFormInView(form, {}));
    // Even an explicit index with moving and resizing allowed changes nothing when the list is
    // empty.
    EXPECT_FALSE(KeepFormInView(form, {}, 0, true, true));
    EXPECT_EQ(form, (TFormBounds{5000, 5000, 800, 600}));
}

} // namespace
} // namespace vdp
