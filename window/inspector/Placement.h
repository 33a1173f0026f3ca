#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace tavrel::inspector {

// What decides where a window opens that follows another one's lists.
struct PlacementInput {
    QRect room;               // the screen's area for windows
    QRect main;               // the main window's frame
    std::vector<QRect> lists; // parts of the main window best left in sight
    QSize wanted;             // the frame's own size
    QSize least;              // the smallest frame still of use
};

// Gap between the main window and the one placed beside it.
inline constexpr int PlacementGap = 8;

// The frame's place and size, wholly inside `room`: beside the main window, on its right
// or else on its left, narrowed down to `least` if need be; where the screen has no room
// beside it, beside the lists (right of, below, left of or above them) where that covers
// the least of the main window; failing that, at full size where it covers the least of
// the lists.
QRect PlaceBeside(const PlacementInput& input);

} // namespace tavrel::inspector
