#pragma once

#include "cli/Interrupt.h"
#include "join/RunCopier.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tavrel::cli {

inline constexpr auto RecordSize = RunRecordSize;

// The run copier (join/RunCopier) for the tool: `progress` gets the bytes written so far
// after each block and the guard is asked after each. Throws CommandError (status 2)
// naming the input or the output, and Interrupted when the guard saw a signal.
std::vector<std::int64_t> CopyRuns(std::span<const RecordRun> runs, int output,
                                   const std::string& outputPath,
                                   const std::function<void(std::int64_t)>& progress,
                                   const InterruptGuard& guard);

// The tool's copy events: the guard asked, then the progress told.
CopyEvents GuardedEvents(const std::function<void(std::int64_t)>& progress,
                         const InterruptGuard& guard);

} // namespace tavrel::cli
