/*
 * Runs the join command. It copies the options into a JoinJob, opens a cache only when the
 * inspection will run, joins under an interrupt guard, and prints the combined file's path.
 */
#include "cli/Commands.h"

#include "cli/CommandCache.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JoinSegments.h"

#include "cli/StandardOutput.h"

namespace tavrel::cli {

int RunJoin(const JoinOptions& options) {
    JoinJob job;
    job.segments = options.segments;
    job.outputDir = options.outputDir;
    job.force = options.force;
    job.checking = options.checking;
    job.year = options.year;
    // The cache serves the inspection alone; without it nothing would use it.
    const auto cache = OpenCommandCache(options.noCache || options.checking == Checking::NoCheck);
    job.cache = cache.get();
    InterruptGuard guard;
    const std::string output = JoinSegments(job, guard);
    PutOut(output + '\n');
    // A signal seen after JoinSegments' last check leaves the complete file in place; its path is
    // printed first, and the run still ends by that signal.
    if (const auto signal = guard.Caught())
        throw Interrupted(*signal, "interrupted after the combined file was complete");
    return ExitDone;
}

} // namespace tavrel::cli
