#pragma once

#include "frames/QuickLook.h"

namespace tavrel::frames {

// The lines of the window's preview area, which shows 512 x 270 pixels: the quick-look of
// a segment of 1080 records.
inline constexpr int ThumbnailHeight = 270;

// The quick-look fitted to the preview area, north up as received: a longer segment's
// lines are averaged down to ThumbnailHeight (a line marked when one it stands for was
// marked), a shorter one's are kept as they are.
QuickLook FitThumbnail(const QuickLook& look);

} // namespace tavrel::frames
