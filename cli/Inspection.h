#pragma once

#include "frames/Continuity.h"
#include "frames/ReportCache.h"
#include "frames/SegmentReport.h"
#include "runtime/InputFile.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrel::cli {

class InterruptGuard;
class ProgressLine;

// What the segments of one command hold, and how they follow each other.
struct Inspection {
    std::vector<frames::SegmentReport> reports;
    frames::Continuity continuity;
    int problems = 0;
};

// Inspects the open inputs in the order given, each through the descriptor that is then
// copied. A year given is that of the earliest frame of them all; otherwise each file's
// year comes from its date. Reports `cache` keeps are taken (nullptr: every file is read).
// An unreadable file ends it with CommandError (status 2) naming the file; a signal the
// guard saw, with Interrupted between two files. `notes` shows which file is read, on a
// terminal.
Inspection InspectFiles(std::span<InputFile> inputs, std::optional<int> year, ProgressLine* notes,
                        const InterruptGuard* guard, frames::ReportCache* cache);

// The same for any number of paths, each inspected in turn; a file is opened only when
// the cache keeps no report of it.
Inspection InspectPaths(const std::vector<std::string>& paths, std::optional<int> year,
                        ProgressLine* notes, frames::ReportCache* cache);

} // namespace tavrel::cli
