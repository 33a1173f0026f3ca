#include "cli/JoinSegments.h"

#include "cli/ExitStatus.h"
#include "cli/Inspection.h"
#include "cli/Interrupt.h"
#include "cli/ProgressLine.h"
#include "cli/RecordCopy.h"
#include "cli/TemporaryOutput.h"
#include "frames/ProblemText.h"
#include "join/JoinPlan.h"
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace tavrel::cli {

namespace {

void Warn(const std::string& text) {
    std::fprintf(stderr, "tavrel-join: %s\n", text.c_str());
}

void Inspect(const JoinJob& job, ProgressLine& notes) {
    const Inspection inspection = InspectAll(job.segments, job.inspect, &notes);
    if (inspection.problems == 0)
        return;
    for (const auto& problem : frames::DescribeProblems(inspection.reports, inspection.continuity))
        Warn(problem);
    if (job.checking == Checking::Inspect)
        throw CommandError(ExitProblems, "not joined: " + std::to_string(inspection.problems) +
                                             (inspection.problems == 1 ? " problem" : " problems") +
                                             "; --ignore-problems joins anyway");
}

} // namespace

std::string CombinedPath(const std::string& dir, const std::string& firstSegment, int count) {
    // The window's name rule on the bare name: on a whole path, a name shorter than its
    // four-character extension would cut into the folder and put the file elsewhere.
    return JoinPath(dir, CombinedFileName(BareName(firstSegment), count));
}

std::string JoinSegments(const JoinJob& job) {
    const int count = static_cast<int>(job.segments.size());
    // The command line allows no other count; a pass of a folder may be longer, and is then
    // left alone like a pass with problems.
    if (count < 2)
        throw CommandError(ExitUsage, "a join takes at least 2 segments");
    if (count > MaxSegments)
        throw CommandError(ExitProblems, "a join takes at most " + std::to_string(MaxSegments) +
                                             " segments, not " + std::to_string(count));
    std::vector<InputFile> inputs;
    inputs.reserve(job.segments.size());
    for (const auto& path : job.segments)
        inputs.push_back(InputFile::Open(path, job.allowPipes));

    const std::string output = CombinedPath(job.outputDir, job.segments.front(), count);
    if (!DirectoryExists(job.outputDir))
        // As creating the file there would say: a folder on its path is missing.
        FailInOut(output, InOutErrorFromErrno(ENOENT, output).what());
    for (const auto& input : inputs)
        if (input.SameFileAs(output))
            throw CommandError(ExitOutputExists,
                               output + " is one of the segments to join; it is never replaced");
    if (!job.force && NameTaken(output))
        throw CommandError(ExitOutputExists, output + " exists; --force replaces it");

    std::optional<std::int64_t> total = 0;
    for (const auto& input : inputs)
        total = input.Size() && total ? std::optional(*total + WholeRecordBytes(*input.Size()))
                                      : std::nullopt;
    ProgressLine progress(stderr, total);
    if (job.checking != Checking::NoCheck)
        Inspect(job, progress);

    const auto start = std::chrono::steady_clock::now();
    std::int64_t written = 0;
    std::vector<std::int64_t> torn;
    {
        // The guard outlives the temporary file, so a signal during its removal cannot
        // end the process before the file is gone.
        InterruptGuard guard;
        TemporaryOutput temporary(output);
        torn = CopyWholeRecords(
            inputs, temporary.Descriptor(), output,
            [&](std::int64_t done) {
                written = done;
                progress.Update(done);
            },
            guard);
        temporary.Commit(job.force);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.Finish("joined " + std::to_string(count) +
                    " segments: " + CopySummary(written, seconds));
    for (std::size_t i = 0; i < torn.size(); ++i)
        if (torn[i] > 0)
            Warn(job.segments[i] + ": left out a torn last record of " + std::to_string(torn[i]) +
                 " bytes");
    return output;
}

} // namespace tavrel::cli
