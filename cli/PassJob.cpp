#include "cli/PassJob.h"

#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JoinSegments.h"
#include "cli/WorstStatus.h"
#include "frames/FrameTime.h"

#include <cstdio>
#include <stdexcept>

namespace tavrel::cli {

namespace {

std::string OutcomeOf(int status) {
    switch (status) {
    case ExitProblems:
        return "problems";
    case ExitOutputExists:
        return "output exists";
    default:
        return "I/O error";
    }
}

PassOutcome JoinPass(const frames::Pass& pass, const PassJobOptions& options,
                     const InterruptGuard& guard, int& status) {
    if (pass.segments.size() < 2)
        return {"one segment", std::nullopt, std::nullopt};
    if (pass.problems > 0)
        return {"problems", std::nullopt, std::nullopt};
    if (pass.segments.size() > static_cast<std::size_t>(MaxSegments)) {
        const std::string why = "a join takes at most " + std::to_string(MaxSegments) +
                                " segments, not " + std::to_string(pass.segments.size());
        std::fprintf(stderr, "tavrel-join: %s\n", why.c_str());
        status = Worse(status, ExitProblems);
        return {"too many segments", std::nullopt, why};
    }
    JoinJob job;
    for (const auto& segment : pass.segments)
        job.segments.push_back(segment.path);
    job.outputDir = options.outputDir;
    job.force = options.force;
    job.cache = options.cache;
    // The year the folder's inspection found for the pass's earliest frame.
    if (options.year)
        job.year = frames::SplitTime(pass.start).year;
    try {
        return {"joined", JoinSegments(job, guard), std::nullopt};
    } catch (const CommandError& error) {
        std::fprintf(stderr, "tavrel-join: %s\n", error.what());
        status = Worse(status, error.Status());
        return {OutcomeOf(error.Status()), std::nullopt, error.what()};
    }
}

} // namespace

PassOutcome HandlePass(const frames::Pass& pass, const PassJobOptions& options,
                       const InterruptGuard& guard, int& status) {
    if (options.merge)
        throw std::logic_error("merging a pass is not yet built");
    return JoinPass(pass, options, guard, status);
}

std::string OutcomeText(const PassOutcome& outcome) {
    if (outcome.combined)
        return "  joined: " + *outcome.combined + '\n';
    if (outcome.outcome == "one segment")
        return {};
    if (outcome.error)
        return "  not joined: " + *outcome.error + '\n';
    return outcome.outcome == "problems" ? "  not joined for its problems\n"
                                         : "  not joined: " + outcome.outcome + '\n';
}

} // namespace tavrel::cli
