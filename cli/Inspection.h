#pragma once

#include "frames/Continuity.h"
#include "frames/SegmentReport.h"

#include <string>
#include <vector>

namespace tavrel::cli {

class ProgressLine;

// What the segments of one command hold, and how they follow each other.
struct Inspection {
    std::vector<frames::SegmentReport> reports;
    frames::Continuity continuity;
    int problems = 0;
};

// Inspects each path in the order given. An unreadable file ends it with CommandError
// (status 2) naming the file. `notes` shows which file is read, on a terminal.
Inspection InspectAll(const std::vector<std::string>& paths, const frames::InspectOptions& options,
                      ProgressLine* notes);

// The name after the last "/".
std::string BareName(const std::string& path);

} // namespace tavrel::cli
