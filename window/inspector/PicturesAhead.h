#pragma once

#include "window/inspector/RangeSummary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::inspector {

// Quick-looks are drawn ahead for the current segment, the six after it (as far as a join
// range reaches) and the one before; from the top of the listing when none is current.
inline constexpr int AheadAfter = 6;
inline constexpr int AheadBefore = 1;
// A whole pass is about 75 MB; a bigger file is drawn only when asked for.
inline constexpr std::int64_t DrawAheadLimit = std::int64_t{128} << 20;

// The paths whose quick-look is worth drawing before the user asks for it, nearest first:
// rows of `rows` (listing order) around `current` that were read and hold HRPT frames.
std::vector<std::string> PicturesAhead(const std::vector<SegmentRow>& rows, int current);

} // namespace tavrel::inspector
