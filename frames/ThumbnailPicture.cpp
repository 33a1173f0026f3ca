/*
 * Shrinks a quick-look to ThumbnailHeight rows, keeping its width, by averaging each column over a
 * band of source lines, and carries its marked rows over to the output rows whose bands hold them.
 */
#include "frames/ThumbnailPicture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrel::frames {

QuickLook FitThumbnail(const QuickLook& look) {
    // A picture no taller is returned as it is, marks included.
    if (look.height <= ThumbnailHeight)
        return look;
    const auto width = static_cast<std::size_t>(look.width);
    QuickLook fitted;
    fitted.width = look.width;
    fitted.height = ThumbnailHeight;
    fitted.pixels.resize(width * ThumbnailHeight);
    std::vector<std::uint32_t> sums(width);
    auto mark = look.markedRows.begin();
    for (int row = 0; row < ThumbnailHeight; ++row) {
        // Every source line in exactly one output line, each output line at least one.
        const auto first =
            static_cast<int>(static_cast<std::int64_t>(row) * look.height / ThumbnailHeight);
        const auto end =
            static_cast<int>(static_cast<std::int64_t>(row + 1) * look.height / ThumbnailHeight);
        std::fill(sums.begin(), sums.end(), 0);
        for (int source = first; source < end; ++source) {
            const std::uint8_t* line =
                look.pixels.data() + static_cast<std::size_t>(source) * width;
            for (std::size_t x = 0; x < width; ++x)
                sums[x] += line[x];
        }
        const auto lines = static_cast<std::uint32_t>(end - first);
        std::uint8_t* out = fitted.pixels.data() + static_cast<std::size_t>(row) * width;
        for (std::size_t x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>((sums[x] + lines / 2) / lines);

        bool marked = false;
        // One iterator walks markedRows across all rows, so it must be ascending; marks below
        // first were used up by earlier rows.
        while (mark != look.markedRows.end() && *mark < end) {
            marked = marked || *mark >= first;
            ++mark;
        }
        // As the quick-look marks a line: black on a light line, white on a dark one.
        if (marked && width > 1) {
            fitted.markedRows.push_back(row);
            out[0] = out[1] >= 128 ? 0 : 255;
        }
    }
    return fitted;
}

} // namespace tavrel::frames
