#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::frames {

inline constexpr int QuickLookWidth = 512;

// An 8-bit grey picture, row-major, width x height bytes.
struct QuickLook {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// One AVHRR channel (1-5) at a quarter of the resolution (every fourth pixel of every
// fourth record), stretched linearly between the 1st and 99th percentile; the left pixel
// of a line whose frame is out of sync or has a bad time code is marked. Throws
// EInOutError.
QuickLook RenderQuickLook(const std::string& path, int channel);

} // namespace tavrel::frames
