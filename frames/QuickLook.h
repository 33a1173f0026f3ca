#pragma once

#include "frames/SegmentReport.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrel::frames {

inline constexpr int QuickLookWidth = 512;

// An 8-bit grey picture, row-major, width x height bytes.
struct QuickLook {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    // Rows whose left pixel is a mark, in order: black on a light line, white on a dark one.
    std::vector<int> markedRows;
};

// One AVHRR channel (1-5) at a quarter of the resolution (every fourth pixel of every
// fourth record), stretched linearly between the 1st and 99th percentile of the lines in
// sync; the left pixel of a line is marked when one of the four records it stands for is
// out of sync or has a bad time code. Throws EInOutError, std::invalid_argument for a
// channel outside 1-5, and InspectionStopped when `stop` asks for it.
QuickLook RenderQuickLook(const std::string& path, int channel, const std::stop_token& stop = {});

// The same, with the report of the segment, read along in the same pass, in `report`.
QuickLook RenderQuickLook(const std::string& path, int channel, SegmentReport& report,
                          const std::stop_token& stop = {});

} // namespace tavrel::frames
