/*
 * Joins or merges one pass of a folder and reports what became of it. HandlePass picks JoinPass or
 * MergePass by options.merge; each first settles the cases it leaves alone, then builds a job from
 * the pass's segment paths and runs JoinSegments or MergeSegments. A CommandError is said on
 * standard error, worsens the shared status and is kept in the PassOutcome; Interrupted is not
 * caught and reaches the caller. OutcomeText turns a PassOutcome into the lines printed under the
 * pass.
 */
#include "cli/PassJob.h"

#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JoinSegments.h"
#include "cli/MergeSegments.h"
#include "cli/WorstStatus.h"
#include "frames/FrameTime.h"

#include <cstdio>

namespace tavrel::cli {

namespace {

// Any status other than the two named, ExitInOut or ExitUsage alike, is reported as "I/O error".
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

// Checks run in order: too few segments, then problems, then too many, so a single-segment pass
// with problems reads "one segment".
PassOutcome JoinPass(const frames::Pass& pass, const PassJobOptions& options,
                     const InterruptGuard& guard, int& status) {
    if (pass.segments.size() < 2)
        return {"one segment", std::nullopt, std::nullopt};
    // Status is not worsened here; the caller already did so for every pass with problems.
    if (pass.problems > 0)
        return {"problems", std::nullopt, std::nullopt};
    // Refused before any file is opened, with the same text a direct join would give.
    if (pass.segments.size() > static_cast<std::size_t>(MaxSegments)) {
        const std::string why = TooManySegments("join", pass.segments.size());
        std::fprintf(stderr, "tavrel-join: %s\n", why.c_str());
        status = Worse(status, ExitProblems);
        return {"too many segments", std::nullopt, why};
    }
    JoinJob job;
    for (const auto& segment : pass.segments)
        job.segments.push_back(segment.path);
    job.outputDir = options.outputDir;
    job.force = options.force;
    // Only the join reuses the report cache; the merge job has no cache field.
    job.cache = options.cache;
    // The year the folder's inspection found for the pass's earliest frame.
    if (options.year)
        job.year = frames::SplitTime(pass.start).year;
    try {
        // A signal seen before the file was complete throws Interrupted, which passes through this
        // catch.
        return {"joined", JoinSegments(job, guard), std::nullopt};
    } catch (const CommandError& error) {
        std::fprintf(stderr, "tavrel-join: %s\n", error.what());
        status = Worse(status, error.Status());
        return {OutcomeOf(error.Status()), std::nullopt, error.what()};
    }
}

// A pass of one segment is left alone, as a join leaves it: its frames are in order already,
// and copying it only to drop its repeated or broken frames would double every such pass
// on the disk at each run. `merge` does that for a file when asked.
PassOutcome MergePass(const frames::Pass& pass, const PassJobOptions& options,
                      const InterruptGuard& guard, int& status) {
    // Every outcome of a merge sets the last field, so OutcomeText says "merged" rather than
    // "joined".
    if (pass.segments.size() < 2)
        return {"one segment", std::nullopt, std::nullopt, true};
    // Unlike JoinPass, pass.problems is not tested: a merge proceeds whatever the folder
    // inspection found.
    if (pass.segments.size() > static_cast<std::size_t>(MaxSegments)) {
        const std::string why = TooManySegments("merge", pass.segments.size());
        std::fprintf(stderr, "tavrel-join: %s\n", why.c_str());
        status = Worse(status, ExitProblems);
        return {"too many segments", std::nullopt, why, true};
    }
    MergeJob job;
    for (const auto& segment : pass.segments)
        job.segments.push_back(segment.path);
    job.outputDir = options.outputDir;
    job.force = options.force;
    if (options.year)
        job.year = frames::SplitTime(pass.start).year;
    try {
        const MergeOutcome outcome = MergeSegments(job, guard);
        if (outcome.output)
            return {"merged", outcome.output, std::nullopt, true};
        // MergeSegments returns without an output only from a refusal, which always sets refused,
        // so the dereference holds.
        std::fprintf(stderr, "tavrel-join: not merged: %s\n", outcome.refused->c_str());
        status = Worse(status, ExitProblems);
        return {"problems", std::nullopt, std::nullopt, true};
    } catch (const CommandError& error) {
        std::fprintf(stderr, "tavrel-join: %s\n", error.what());
        status = Worse(status, error.Status());
        return {OutcomeOf(error.Status()), std::nullopt, error.what(), true};
    }
}

} // namespace

PassOutcome HandlePass(const frames::Pass& pass, const PassJobOptions& options,
                       const InterruptGuard& guard, int& status) {
    return options.merge ? MergePass(pass, options, guard, status)
                         : JoinPass(pass, options, guard, status);
}

// The written file wins, a single segment says nothing, a thrown error is quoted, and any other
// outcome, such as "interrupted", reads "  not joined: interrupted".
std::string OutcomeText(const PassOutcome& outcome) {
    const std::string done = outcome.merge ? "merged" : "joined";
    if (outcome.combined)
        return "  " + done + ": " + *outcome.combined + '\n';
    if (outcome.outcome == "one segment")
        return {};
    if (outcome.error)
        return "  not " + done + ": " + *outcome.error + '\n';
    return outcome.outcome == "problems" ? "  not " + done + " for its problems\n"
                                         : "  not " + done + ": " + outcome.outcome + '\n';
}

} // namespace tavrel::cli
