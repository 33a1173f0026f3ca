#pragma once

#include "frames/Passes.h"
#include "frames/ReportCache.h"

#include <optional>
#include <string>

namespace tavrel::cli {

class InterruptGuard;

// What became of a pass of a folder that was to be joined or merged.
struct PassOutcome {
    std::string outcome;                 // "joined", "merged", "problems", "output exists", ...
    std::optional<std::string> combined; // the file written
    std::optional<std::string> error;    // why not, as standard error says it
    bool merge = false;                  // it was to be merged by time, not joined
};

struct PassJobOptions {
    std::string outputDir = ".";
    bool force = false;
    // The year given for the folder's earliest frame. The pass is then written with the
    // year its inspection found for the pass's own earliest frame.
    std::optional<int> year;
    // Merged by time instead of joined.
    bool merge = false;
    // Where the inspection before the write finds reports; none: every file is read.
    frames::ReportCache* cache = nullptr;
};

// Joins or merges one pass as `join` or `merge` would, its files inspected again through
// the descriptors that are copied. A join takes a pass of two or more segments without
// problems; a merge, a pass of two or more segments whatever the inspection found, since
// overlaps, repeated frames and their order are what it mends (a merge's own problems, a
// segment that holds no frame of the pass, leave it alone). A pass it cannot write sets
// `status` (its error is also said on standard error) and is named in the outcome. A
// signal the guard saw before the file was complete is thrown as Interrupted.
PassOutcome HandlePass(const frames::Pass& pass, const PassJobOptions& options,
                       const InterruptGuard& guard, int& status);

// The lines `passes` prints under the pass for its outcome; empty for a pass left alone
// that needs no word.
std::string OutcomeText(const PassOutcome& outcome);

} // namespace tavrel::cli
