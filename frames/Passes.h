#pragma once

#include "frames/Continuity.h"
#include "frames/ReportCache.h"

#include <string>
#include <vector>

namespace tavrel::frames {

inline constexpr double DefaultPassBreakSeconds = 60;

struct Pass {
    std::vector<SegmentReport> segments; // in time order
    std::optional<int> spacecraft;
    UtcMillis start = 0;
    UtcMillis end = 0;
    Continuity continuity;
    int problems = 0;
};

struct FolderPasses {
    std::vector<Pass> passes; // in time order
    // Files with no frame in sync, or with frames in sync but no good time to place them by.
    std::vector<SegmentReport> notHrpt;
    struct Failure {
        std::string path;
        std::string message; // the I/O error's text
    };
    std::vector<Failure> unreadable;
};

// Cuts each spacecraft's reports, sorted by first good time, into passes where the step
// between segments exceeds `breakSeconds`; the passes in time order.
FolderPasses GroupPasses(std::vector<SegmentReport> reports,
                         double breakSeconds = DefaultPassBreakSeconds);

// A name of a folder's passes: *.hpt in any letter case, not hidden, and not what the
// joins write ("*-combined-NN.hpt", "*-merged-NN.hpt").
bool IsPassSegmentName(const std::string& name);

// The folder's files with such names (not folders), inspected and grouped; the reports
// `cache` keeps are taken (nullptr: every file is read). A year given is that of the
// folder's earliest frame (StartsInNextYear). Throws EInOutError when the folder cannot be
// read; a file that cannot be read goes to `unreadable`.
FolderPasses FolderPassesOf(const std::string& folder, const InspectOptions& options = {},
                            ReportCache* cache = nullptr,
                            double breakSeconds = DefaultPassBreakSeconds);

} // namespace tavrel::frames
