#pragma once

#include "frames/QuickLook.h"

#include <QImage>

namespace tavrel::inspector {

// Marks of lines with a frame out of sync or a bad time code, drawn over the core's own.
inline constexpr QRgb MarkColor = qRgb(255, 0, 0);
inline constexpr int MarkWidth = 3;

// The quick-look as a picture Qt can draw, the marked lines' first MarkWidth pixels in
// MarkColor; safe on any thread.
QImage ToImage(const frames::QuickLook& look);

} // namespace tavrel::inspector
