/*
 * Adapts the library's run copier to the tool. Progress reports and interrupt checks are bundled
 * into CopyEvents, and a file error is turned into the tool's I/O failure for that path.
 */
#include "cli/RecordCopy.h"

#include "cli/ExitStatus.h"

namespace tavrel::cli {

CopyEvents GuardedEvents(const std::function<void(std::int64_t)>& progress,
                         const InterruptGuard& guard) {
    // The lambda holds the guard by reference, so the events must not outlive the guard.
    return {.progress = progress, .check = [&guard] { guard.Check(); }};
}

std::vector<std::int64_t> CopyRuns(std::span<const RecordRun> runs, int output,
                                   const std::string& outputPath,
                                   const std::function<void(std::int64_t)>& progress,
                                   const InterruptGuard& guard) {
    try {
        return tavrel::CopyRuns(runs, output, outputPath, GuardedEvents(progress, guard));
    } catch (const EFileError& error) {
        FailInOut(error.Path(), error.Message());
    }
}

} // namespace tavrel::cli
