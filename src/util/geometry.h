#pragma once
// Rectangles and keeping a window on a visible monitor. Pure geometry: the window code passes
// its bounds and the monitors' work areas (the screen less panels and docks) in and out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vdp {

// Right and Bottom are exclusive.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TRect&) const = default;
};

// A window's position and size.
struct TFormBounds {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TFormBounds&) const = default;
};

// Fills the four fields; always true.
bool SetRect(TRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Grows the rectangle by dx on the left and right and by dy at the top and bottom; always true.
bool InflateRect(TRect& r, int32_t dx, int32_t dy);

// Bits answered by IsFormInMonitor.
constexpr int fimWhole = 1;     // both the top-left and the bottom-right corner are inside
constexpr int fimTopLeft = 2;   // the top-left corner is inside
constexpr int fimAnyCorner = 4; // at least one of the two corners is inside

// Where the form lies on monitor `monitor` (an index into `monitors`; absent or past the end
// means the first). 0 when there is no monitor at all.
int IsFormInMonitor(const TFormBounds& form, const std::vector<TRect>& monitors,
                    std::optional<size_t> monitor = std::nullopt);

// Moves the form onto `monitor` (chosen as in IsFormInMonitor) unless it is wholly inside, or
// its top-left corner is inside and `moveIfPartlyOut` is off. `resize` (which implies
// `moveIfPartlyOut`) also shrinks it to fit. True when the form was moved or sized.
bool KeepFormInView(TFormBounds& form, const std::vector<TRect>& monitors, std::optional<size_t> monitor,
                    bool moveIfPartlyOut, bool resize);
// The same on the monitor the form mostly belongs to: none when it is wholly inside any
// monitor; else the first holding its top-left corner, else the first holding any corner,
// else the first monitor.
bool KeepFormInView(TFormBounds& form, const std::vector<TRect>& monitors, bool moveIfPartlyOut, bool resize);
// Both flags set: used after restoring a saved window position.
bool KeepFormInView(TFormBounds& form, const std::vector<TRect>& monitors);

} // namespace vdp

namespace vdp {

// What the document store keeps of a window: its normal bounds, whether it is maximized, and
// the monitors' work areas it must stay within.
struct TFormPlacement {
    TFormBounds Bounds;
    bool Maximized = false;
    std::vector<TRect> Monitors;
};

} // namespace vdp
