#include "cli/MergeSegments.h"

#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JoinSegments.h"
#include "cli/ProgressLine.h"
#include "cli/RecordCopy.h"
#include "frames/ProblemText.h"
#include "join/JoinPlan.h"
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"
#include "runtime/InputFile.h"
#include "runtime/SafeFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>

namespace tavrel::cli {

namespace {

constexpr const char* NothingWritten = "interrupted; nothing was written";

void Warn(const std::string& text) {
    std::fprintf(stderr, "tavrel-join: %s\n", text.c_str());
}

// Reads every input once, in the order given, through the descriptor that is then copied.
frames::MergePlan Plan(std::vector<InputFile>& inputs, std::optional<int> year,
                       const InterruptGuard& guard) {
    std::vector<frames::MergeFile> files;
    for (InputFile& input : inputs)
        files.push_back({&input.File(), input.ModifiedMillis()});
    ProgressLine notes(stderr, std::nullopt);
    std::size_t reading = 0;
    try {
        return frames::PlanMergeFiles(files, year, [&](std::size_t i) {
            guard.Check(NothingWritten);
            reading = i;
            notes.Note("reading " + std::to_string(i + 1) + " of " + std::to_string(inputs.size()) +
                       ": " + BareName(inputs[i].Path()));
        });
    } catch (const EInOutError& error) {
        notes.Clear();
        FailInOut(inputs[reading].Path(), error.what());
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
        throw CommandError(ExitUsage, "a merge takes at most " + std::to_string(MaxSegments) +
                                          " segments, not " + std::to_string(count));
    // Only regular files: a pipe cannot be read once to plan and again to copy.
    std::vector<InputFile> inputs;
    inputs.reserve(job.segments.size());
    for (const auto& path : job.segments) {
        try {
            inputs.push_back(InputFile::Open(path, false));
        } catch (const EInOutError& error) {
            FailInOut(path, error.what());
        }
    }

    MergeOutcome outcome;
    outcome.inputs = job.segments;
    outcome.plan = Plan(inputs, job.year, guard);
    guard.Check(NothingWritten);
    const frames::MergePlan& plan = outcome.plan;
    for (const auto& problem : frames::DescribeMergeProblems(plan, job.segments))
        Warn(problem);
    if (plan.records == 0) {
        outcome.refused = "no frame to merge";
        return outcome;
    }
    if (!plan.problems.empty() && !job.ignoreProblems) {
        outcome.refused = Problems(plan.problems.size());
        return outcome;
    }

    const std::string output = JoinPath(
        job.outputDir, MergedFileName(BareName(inputs[plan.runs.front().input].Path()), count));
    if (!DirectoryExists(job.outputDir))
        // As creating the file there would say: a folder on its path is missing.
        FailInOut(output, InOutErrorFromErrno(ENOENT, output).what());
    for (const auto& input : inputs)
        if (input.SameFileAs(output))
            throw CommandError(ExitOutputExists,
                               output + " is one of the segments to merge; it is never replaced");
    const std::string exists = output + " exists; --force replaces it";
    struct stat st {};
    if (!job.force && ::lstat(output.c_str(), &st) == 0)
        throw CommandError(ExitOutputExists, exists);

    std::vector<RecordRun> runs;
    for (const frames::MergeRun& run : plan.runs)
        runs.push_back({&inputs[run.input], run.firstRecord, run.records});
    ProgressLine progress(stderr, plan.records * RecordSize);
    const auto start = std::chrono::steady_clock::now();
    std::int64_t written = 0;
    guard.Check();
    try {
        SafeFile file(output);
        CopyRuns(
            runs, file.Descriptor(), output,
            [&](std::int64_t done) {
                written = done;
                progress.Update(done);
            },
            guard);
        // The last moment a signal still gives the file up; from here it is completed.
        guard.Check();
        if (!file.Commit(job.force))
            throw CommandError(ExitOutputExists, exists);
    } catch (const EInOutError& error) {
        FailInOut(output, error.what());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.Finish("merged " + std::to_string(count) +
                    (count == 1 ? " segment: " : " segments: ") + CopySummary(written, seconds));
    outcome.output = output;
    return outcome;
}

} // namespace tavrel::cli
