/*
 * Tests where a window's corners fall on a set of monitor areas and moves or shrinks the window to
 * fit one. FormInArea turns the corner tests into bits, and the KeepFormInView overloads read
 * them. The shorter overloads narrow down to the five-argument one, which alone changes the form.
 * Coordinates are widened to 64 bits before they are added.
 */
#include "util/geometry.h"

namespace vdp {

namespace {

bool PointIn(const TRect& area, int64_t x, int64_t y) {
    return x >= area.Left && x < area.Right && y >= area.Top && y < area.Bottom;
}

// The result points into the caller's vector, so it holds only while that vector is unchanged. An
// index past the end, as when a monitor was unplugged, falls back to the first entry.
const TRect* ChooseMonitor(const std::vector<TRect>& monitors, std::optional<size_t> monitor) {
    if (monitors.empty()) return nullptr;
    if (monitor && *monitor < monitors.size()) return &monitors[*monitor];
    return &monitors.front();
}

// The bits build on each other: a form wholly inside gives 7, one with just its top-left corner
// inside gives 6, and one with just its bottom-right corner inside gives 4.
int FormInArea(const TFormBounds& form, const TRect& area) {
    const bool topLeft = PointIn(area, form.Left, form.Top);
    const bool bottomRight = PointIn(area, int64_t{form.Left} + form.Width, int64_t{form.Top} + form.Height);
    int bits = 0;
    if (topLeft) bits |= fimTopLeft;
    if (topLeft && bottomRight) bits |= fimWhole;
    if (topLeft || bottomRight) bits |= fimAnyCorner;
    return bits;
}

} // namespace

bool SetRect(TRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    r = TRect{left, top, right, bottom};
    return true;
}

// Negative values shrink the rectangle instead.
bool InflateRect(TRect& r, int32_t dx, int32_t dy) {
    r.Left -= dx;
    r.Top -= dy;
    r.Right += dx;
    r.Bottom += dy;
    return true;
}

int IsFormInMonitor(const TFormBounds& form, const std::vector<TRect>& monitors,
                    std::optional<size_t> monitor) {
    const TRect* area = ChooseMonitor(monitors, monitor);
    return area ? FormInArea(form, *area) : 0;
}

bool KeepFormInView(TFormBounds& form, const std::vector<TRect>& monitors, std::optional<size_t> monitor,
                    bool moveIfPartlyOut, bool resize) {
    // Without this, a form whose top-left corner is inside would leave at the test below before it
    // could be sized.
    if (resize) moveIfPartlyOut = true;
    const TRect* found = ChooseMonitor(monitors, monitor);
    if (!found) return false;
    const TRect& area = *found;
    const int bits = FormInArea(form, area);
    if (bits & fimWhole) return false;
    // A form with only its bottom-right corner inside is moved even when moveIfPartlyOut is off.
    if ((bits & fimTopLeft) && !moveIfPartlyOut) return false;

    // Right and bottom edges first, then left and top, so a form larger than the area keeps
    // its title bar and left edge visible. 64-bit sums: saved bounds may be absurd.
    int64_t left = form.Left, top = form.Top, width = form.Width, height = form.Height;
    // On an area from 0 to 1920, a form at 1500 and 800 wide ends at 2300, so left becomes 1120.
    // One 2500 wide gets -580, which the next line raises to 0.
    if (left + width >= area.Right) left = area.Right - width;
    if (left < area.Left) left = area.Left;
    if (top + height >= area.Bottom) top = area.Bottom - height;
    if (top < area.Top) top = area.Top;
    // Sizing comes after the move, because the room left depends on the final position: the 2500
    // wide form now at 0 is cut to 1920.
    if (resize) {
        if (left + width > area.Right) width = area.Right - left;
        if (top + height > area.Bottom) height = area.Bottom - top;
    }
    form = TFormBounds{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                       static_cast<int32_t>(height)};
    return true;
}

bool KeepFormInView(TFormBounds& form, const std::vector<TRect>& monitors, bool moveIfPartlyOut,
                    bool resize) {
    if (monitors.empty()) return false;
    std::optional<size_t> topLeftOn;
    std::optional<size_t> anyCornerOn;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const int bits = FormInArea(form, monitors[i]);
        // Being whole on a later monitor also ends the search, so nothing may be moved before the
        // loop has seen them all.
        if (bits & fimWhole) return false;
        if ((bits & fimTopLeft) && !topLeftOn) topLeftOn = i;
        if (bits && !anyCornerOn) anyCornerOn = i;
    }
    const size_t chosen = topLeftOn ? *topLeftOn : anyCornerOn ? *anyCornerOn : 0;
    return KeepFormInView(form, monitors, chosen, moveIfPartlyOut, resize);
}

bool KeepFormInView(TFormBounds& form, const std::vector<TRect>& monitors) {
    return KeepFormInView(form, monitors, true, true);
}

} // namespace vdp
