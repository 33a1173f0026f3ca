#pragma once

#include "cli/Interrupt.h"
#include "runtime/InputFile.h"
#include "runtime/RecordSize.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrel::cli {

inline constexpr auto RecordSize = static_cast<std::int64_t>(RecordBytes);

// Records of one input copied as one piece: `count` records from record `first` on, or,
// without a count, every whole record from there to the input's end. A join is one run of
// each whole input; a pipe can only be such a whole run, read as it comes.
struct RecordRun {
    const InputFile* input = nullptr;
    std::int64_t first = 0;
    std::optional<std::int64_t> count;
};

// Whole records of a regular file's size.
inline std::int64_t WholeRecordBytes(std::int64_t size) {
    return size / RecordSize * RecordSize;
}

// The bytes a run writes, when known before the copy (not for a pipe).
std::optional<std::int64_t> RunBytes(const RecordRun& run);

// Writes the runs one after another to `output` (at its current position): a kernel copy
// (copy_file_range) in large blocks where the system can, large exact reads and writes
// where it cannot. `progress` gets the bytes written so far after each block, and the
// guard is asked after each. Returns, per run without a count, the bytes after its last
// whole record (a torn last record) that were left out; 0 for the others. Throws
// CommandError (status 2) naming the input or the output, and Interrupted when the guard
// saw a signal.
std::vector<std::int64_t> CopyRuns(std::span<const RecordRun> runs, int output,
                                   const std::string& outputPath,
                                   const std::function<void(std::int64_t)>& progress,
                                   const InterruptGuard& guard);

} // namespace tavrel::cli
