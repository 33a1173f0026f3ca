/*
 * Picks the quick-looks to draw early by walking a fixed window of listing positions around the
 * current row, nearest first. Only rows that were read, hold HRPT frames and are small enough are
 * kept.
 */
#include "window/inspector/PicturesAhead.h"

namespace tavrel::inspector {

std::vector<std::string> PicturesAhead(const std::vector<SegmentRow>& rows, int current) {
    const int count = static_cast<int>(rows.size());
    const int first = current >= 0 && current < count ? current : 0;
    std::vector<int> order;
    // With current 2, rows 2 to 8 come first, then row 1. Positions past either end are skipped
    // below, so near the edges fewer paths come back.
    for (int row = first; row <= first + AheadAfter; ++row)
        order.push_back(row);
    for (int row = first - 1; row >= first - AheadBefore; --row)
        order.push_back(row);

    std::vector<std::string> paths;
    for (const int row : order) {
        if (row < 0 || row >= count)
            continue;
        const SegmentRow& segment = rows[static_cast<std::size_t>(row)];
        if (segment.read && segment.report && segment.report->IsHrpt() &&
            segment.report->size <= DrawAheadLimit)
            paths.push_back(segment.path);
    }
    return paths;
}

} // namespace tavrel::inspector
