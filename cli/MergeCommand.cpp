/*
 * Runs the merge subcommand: copies the options into a MergeJob, merges under an InterruptGuard,
 * says a refusal on standard error and prints the outcome as JSON or as text. A signal the guard
 * caught is rethrown as Interrupted only after the report is out; otherwise the status is ExitDone
 * when a file was written, ExitProblems when not.
 */
#include "cli/Commands.h"

#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/Json.h"
#include "cli/MergeSegments.h"
#include "cli/MergeText.h"
#include "cli/StandardOutput.h"
#include "cli/TextTable.h"

#include <cstdio>

namespace tavrel::cli {

int RunMerge(const MergeOptions& options) {
    MergeJob job;
    job.segments = options.segments;
    job.outputDir = options.outputDir;
    job.force = options.force;
    job.ignoreProblems = options.ignoreProblems;
    job.year = options.year;
    InterruptGuard guard;
    const MergeOutcome outcome = MergeSegments(job, guard);
    if (outcome.refused)
        std::fprintf(stderr, "tavrel-join: not merged: %s%s\n", outcome.refused->c_str(),
                     outcome.plan.records > 0 ? "; --ignore-problems merges anyway" : "");
    if (options.json)
        PutOut(JsonText(MergeJson(outcome)) + '\n');
    else
        PutOut(MergeText(outcome, OutputWidth()));
    // Checked after printing, so the report, and the file when it was complete, still stand before
    // the process ends by the signal.
    if (const auto signal = guard.Caught())
        throw Interrupted(*signal, outcome.output ? "interrupted after the merged file was complete"
                                                  : "interrupted; nothing was written");
    return outcome.output ? ExitDone : ExitProblems;
}

} // namespace tavrel::cli
