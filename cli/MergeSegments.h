#pragma once

#include "frames/MergePlan.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel::cli {

class InterruptGuard;

struct MergeJob {
    // In the order given: of equal copies of a frame, the one named first is kept.
    std::vector<std::string> segments;
    std::string outputDir = ".";
    bool force = false;
    // Merges what belongs to the pass even when an input holds none of it.
    bool ignoreProblems = false;
    // The year of the segments' earliest frame; otherwise each file's from its date.
    std::optional<int> year;
};

struct MergeOutcome {
    std::vector<std::string> inputs; // the segments' paths, in the order given
    frames::MergePlan plan;
    std::optional<std::string> output; // the file written
    // Why nothing was written when the plan's problems stopped it ("2 problems", "no frame
    // to merge"): the caller says it on standard error (exit status 3).
    std::optional<std::string> refused;
};

// Opens each segment once, plans the merge by time through that descriptor and copies
// the planned records into `outputDir`/<stem>-merged-NN.hpt, a file that takes its name
// only when complete and on the disk (stem: the name, less ".hpt", of the segment that
// holds the earliest frame kept). The plan's problems go to standard error; when they stop
// the merge, nothing is written and `refused` says why. I/O errors, a refused output and
// a count outside 1 to 99 are thrown as CommandError; a signal the guard saw before the
// file was complete, as Interrupted. None of them leaves a file behind. A signal that
// comes while the complete file takes its name is left to the caller (guard.Caught()).
MergeOutcome MergeSegments(const MergeJob& job, const InterruptGuard& guard);

} // namespace tavrel::cli
