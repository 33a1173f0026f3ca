/*
 * Carries out a merge: checks the segment count, opens a MergeWriter over the inputs, plans the
 * merge with a progress note per input, warns each plan problem and refuses when there are no
 * records or problems not allowed by ignoreProblems. It then checks the output path, writes under
 * the guard with a byte progress line and records the written path. EFileError from opening,
 * planning or writing goes to FailInOut; a refused output name becomes ExitOutputExists.
 */
#include "cli/MergeSegments.h"

#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JoinSegments.h"
#include "cli/ProgressLine.h"
#include "cli/RecordCopy.h"
#include "frames/ProblemText.h"
#include "join/MergeWriter.h"
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <chrono>
#include <cstdio>

namespace tavrel::cli {

namespace {

constexpr const char* NothingWritten = "interrupted; nothing was written";

void Warn(const std::string& text) {
    std::fprintf(stderr, "tavrel-join: %s\n", text.c_str());
}

// Reads every input once, in the order given, through the descriptor that is then copied.
const frames::MergePlan& Plan(MergeWriter& merge, std::optional<int> year,
                              const InterruptGuard& guard) {
    // No total is given, so this line shows notes rather than a byte count.
    ProgressLine notes(stderr, std::nullopt);
    const std::size_t count = merge.Inputs().size();
    try {
        return merge.Plan(year, [&](std::size_t i) {
            // The guard is checked before each input is read, so a signal during planning ends it
            // with nothing written.
            guard.Check(NothingWritten);
            notes.Note("reading " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " +
                       BareName(merge.Inputs()[i].Path()));
        });
    } catch (const EFileError& error) {
        // The note line is cleared so the error message does not land on top of it.
        notes.Clear();
        FailInOut(error.Path(), error.Message());
    }
}

std::string Problems(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " problem" : " problems");
}

} // namespace

MergeOutcome MergeSegments(const MergeJob& job, const InterruptGuard& guard) {
    const int count = static_cast<int>(job.segments.size());
    if (count < 1)
        throw CommandError(ExitUsage, "a merge takes at least 1 segment");
    if (count > MaxSegments)
        throw CommandError(ExitUsage, TooManySegments("merge", job.segments.size()));
    // Held in an optional so the constructor, which may throw EFileError, can sit in the try while
    // the writer is used after it.
    std::optional<MergeWriter> opened;
    try {
        opened.emplace(job.segments);
    } catch (const EFileError& error) {
        FailInOut(error.Path(), error.Message());
    }
    MergeWriter& merge = *opened;

    MergeOutcome outcome;
    outcome.inputs = job.segments;
    // Plan returns a reference into the writer; it is copied into the outcome that the caller
    // keeps.
    outcome.plan = Plan(merge, job.year, guard);
    // Catches a signal that came during the last input's read.
    guard.Check(NothingWritten);
    const frames::MergePlan& plan = outcome.plan;
    for (const auto& problem : frames::DescribeMergeProblems(plan, job.segments))
        Warn(problem);
    // Tested before the problems, so even --ignore-problems cannot merge an empty plan.
    if (plan.records == 0) {
        outcome.refused = "no frame to merge";
        return outcome;
    }
    if (!plan.problems.empty() && !job.ignoreProblems) {
        outcome.refused = Problems(plan.problems.size());
        return outcome;
    }

    const std::string output = merge.OutputPath(job.outputDir);
    // Its text is kept for the case where Write cannot give the finished file its name.
    const std::string exists =
        CheckOutput(output, job.outputDir, merge.IsInput(output), job.force, "merge");

    // The total is every input's bytes, so the progress line measures bytes written against it.
    ProgressLine progress(stderr, merge.Bytes());
    const auto start = std::chrono::steady_clock::now();
    std::int64_t written = 0;
    bool named = false;
    try {
        named = merge.Write(output, job.force,
                            GuardedEvents(
                                [&](std::int64_t done) {
                                    written = done;
                                    progress.Update(done);
                                },
                                guard));
    } catch (const EFileError& error) {
        FailInOut(error.Path(), error.Message());
    }
    // Write returned without naming the file, so nothing is left and the error reuses the text
    // CheckOutput gave.
    if (!named)
        throw CommandError(ExitOutputExists, exists);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For example, 3 inputs give "merged 3 segments: " followed by the copy summary of bytes
    // written and seconds taken.
    progress.Finish("merged " + std::to_string(count) +
                    (count == 1 ? " segment: " : " segments: ") + CopySummary(written, seconds));
    outcome.output = output;
    return outcome;
}

} // namespace tavrel::cli
