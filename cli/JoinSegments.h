#pragma once

#include "cli/Commands.h"
#include "frames/ReportCache.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::cli {

class InterruptGuard;

// At most this many segments go into one combined file (the count has two digits).
inline constexpr int MaxSegments = 99;

struct JoinJob {
    std::vector<std::string> segments; // in the order they are joined
    std::string outputDir;
    bool force = false;
    // A pipe among the segments is read to its end only without the inspection.
    Checking checking = Checking::Inspect;
    // The year of the segments' earliest frame; otherwise each file's from its date.
    std::optional<int> year;
    // Where the inspection finds reports of files it read before; none: every file is read.
    frames::ReportCache* cache = nullptr;
};

// "a join takes at most 99 segments, not 120", for `what` "join" or "merge".
std::string TooManySegments(const char* what, std::size_t count);

// Before anything is read for it: the output folder is there, the output is none of the
// inputs (`isInput`), and unless `force` nothing has its name. Throws CommandError (as
// FailInOut for a missing folder); returns the text for a name taken meanwhile.
std::string CheckOutput(const std::string& output, const std::string& outputDir, bool isInput,
                        bool force, const char* what);

// `dir`/<first segment's name less its extension>-combined-NN.hpt
std::string CombinedPath(const std::string& dir, const std::string& firstSegment, int count);

// Opens each segment once, inspects it through that descriptor (unless NoCheck) and copies
// the records inspected into a new file that takes its name only when complete and on the
// disk. Returns the combined file's path. Problems, refusals and I/O errors are thrown as
// CommandError; a signal the guard saw before the file was complete, as Interrupted. None
// of them leaves a file behind. A signal that comes while the complete file takes its name
// is left to the caller (guard.Caught()): that file is then in place.
std::string JoinSegments(const JoinJob& job, const InterruptGuard& guard);

} // namespace tavrel::cli
