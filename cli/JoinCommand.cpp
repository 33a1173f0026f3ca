#include "cli/Commands.h"

#include "cli/ExitStatus.h"
#include "cli/JoinSegments.h"

#include <iostream>

namespace tavrel::cli {

int RunJoin(const JoinOptions& options) {
    JoinJob job;
    job.segments = options.segments;
    job.outputDir = options.outputDir;
    job.force = options.force;
    job.checking = options.checking;
    job.inspect.year = options.year;
    job.allowPipes = options.checking == Checking::NoCheck;
    std::cout << JoinSegments(job) << std::endl;
    return ExitDone;
}

} // namespace tavrel::cli
