#pragma once

#include "cli/Commands.h"
#include "frames/SegmentReport.h"

#include <string>
#include <vector>

namespace tavrel::cli {

// At most this many segments go into one combined file (the count has two digits).
inline constexpr int MaxSegments = 99;

struct JoinJob {
    std::vector<std::string> segments; // in the order they are joined
    std::string outputDir;
    bool force = false;
    Checking checking = Checking::Inspect;
    frames::InspectOptions inspect;
    // Pipes among the inputs are read to their end; only without inspection.
    bool allowPipes = false;
};

// `dir`/<first segment's name less its extension>-combined-NN.hpt
std::string CombinedPath(const std::string& dir, const std::string& firstSegment, int count);

// Joins the segments into a temporary file in the output folder and renames it into
// place when complete. Returns the combined file's path. Problems, refusals and I/O errors
// are thrown as CommandError, Ctrl+C as Interrupted; none leaves a file behind.
std::string JoinSegments(const JoinJob& job);

} // namespace tavrel::cli
