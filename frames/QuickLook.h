#pragma once

#include "frames/SegmentReport.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrel::frames {

inline constexpr int QuickLookWidth = 512;
// A whole pass (5400 records) at a quarter of the resolution: no quick-look is taller, so
// that a file of many gigabytes costs a picture of a few megabytes.
inline constexpr int QuickLookMaxLines = 1350;

// An 8-bit grey picture, row-major, width x height bytes.
struct QuickLook {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    // Rows whose left pixel is a mark, in order: black on a light line, white on a dark one.
    std::vector<int> markedRows;
    // The records one line stands for, of which it shows the first: 4, or a multiple of 4
    // for a file longer than `maxLines` lines at 4.
    int recordsPerLine = 4;
};

// One AVHRR channel (1-5) at a quarter of the resolution (every fourth pixel of every
// fourth record), stretched linearly between the 1st and 99th percentile of the lines in
// sync; a file too long for `maxLines` lines is thinned to every 8th, 12th, ... record, as
// its size tells when opened (records that come while it is read are left out past that).
// The left pixel of a line is marked when one of the records it stands for is out of sync
// or has a bad time code. Throws EInOutError, std::invalid_argument for a channel outside
// 1-5 or `maxLines` below 1, and InspectionStopped when `stop` asks for it.
QuickLook RenderQuickLook(const std::string& path, int channel, const std::stop_token& stop = {},
                          int maxLines = QuickLookMaxLines);

// The same, with the report of the segment, read along in the same pass, in `report`.
QuickLook RenderQuickLook(const std::string& path, int channel, SegmentReport& report,
                          const std::stop_token& stop = {}, int maxLines = QuickLookMaxLines);

} // namespace tavrel::frames
