/*
 * Joins segment files into one combined file. Every input is opened once and the output name is
 * checked. Unless checking is off, the inputs are inspected to choose how many records each
 * contributes. The runs are then copied into a SafeFile that takes its name only at Commit. Torn
 * trailing bytes found by the inspection, or left over by the copy, are summed per segment and
 * reported as warnings after success. The guard is checked before the copy and again just before
 * Commit.
 */
#include "cli/JoinSegments.h"

#include "cli/ExitStatus.h"
#include "cli/Inspection.h"
#include "cli/Interrupt.h"
#include "cli/ProgressLine.h"
#include "cli/RecordCopy.h"
#include "frames/ProblemText.h"
#include "join/JoinPlan.h"
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"
#include "runtime/InputFile.h"
#include "runtime/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>

namespace tavrel::cli {

namespace {

void Warn(const std::string& text) {
    std::fprintf(stderr, "tavrel-join: %s\n", text.c_str());
}

// The runs to copy: the records inspected, or without the inspection every whole record.
std::vector<RecordRun> Inspect(const JoinJob& job, std::vector<InputFile>& inputs,
                               ProgressLine& notes, const InterruptGuard& guard,
                               std::vector<std::int64_t>& torn) {
    std::vector<RecordRun> runs;
    // Without the inspection a run carries no record count, which makes the copy take every whole
    // record.
    if (job.checking == Checking::NoCheck) {
        for (const InputFile& input : inputs)
            runs.push_back({&input, 0, std::nullopt});
        return runs;
    }
    const Inspection inspection = InspectFiles(inputs, job.year, &notes, &guard, job.cache);
    // Problems are printed as warnings in both checking modes; only Inspect refuses, with status
    // 3, while IgnoreProblems goes on to join.
    if (inspection.problems > 0) {
        for (const auto& problem :
             frames::DescribeProblems(inspection.reports, inspection.continuity))
            Warn(problem);
        if (job.checking == Checking::Inspect)
            throw CommandError(ExitProblems,
                               "not joined: " + std::to_string(inspection.problems) +
                                   (inspection.problems == 1 ? " problem" : " problems") +
                                   "; --ignore-problems joins anyway");
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Inputs and reports share indices, because InspectFiles keeps the order it was given.
        runs.push_back({&inputs[i], 0, inspection.reports[i].records});
        torn[i] = inspection.reports[i].trailingBytes;
    }
    return runs;
}

} // namespace

std::string TooManySegments(const char* what, std::size_t count) {
    return std::string("a ") + what + " takes at most " + std::to_string(MaxSegments) +
           " segments, not " + std::to_string(count);
}

std::string CheckOutput(const std::string& output, const std::string& outputDir, bool isInput,
                        bool force, const char* what) {
    // A missing output folder is reported as ENOENT on the output path.
    if (!DirectoryExists(outputDir))
        // As creating the file there would say: a folder on its path is missing.
        FailInOut(output, InOutErrorFromErrno(ENOENT, output).what());
    if (isInput)
        throw CommandError(ExitOutputExists, output + " is one of the segments to " + what +
                                                 "; it is never replaced");
    // The text is built before the check because it is also returned, for use when Commit later
    // finds the name taken.
    std::string exists = output + " exists; --force replaces it";
    struct stat st {};
    // lstat also finds a dangling symbolic link, so such a link counts as an existing output.
    if (!force && ::lstat(output.c_str(), &st) == 0)
        throw CommandError(ExitOutputExists, exists);
    return exists;
}

std::string CombinedPath(const std::string& dir, const std::string& firstSegment, int count) {
    // The window's name rule on the bare name: on a whole path, a name shorter than its
    // four-character extension would cut into the folder and put the file elsewhere.
    return JoinPath(dir, CombinedFileName(BareName(firstSegment), count));
}

std::string JoinSegments(const JoinJob& job, const InterruptGuard& guard) {
    const int count = static_cast<int>(job.segments.size());
    // The command line allows no other count; a pass of a folder may be longer, and is then
    // left alone like a pass with problems.
    if (count < 2)
        throw CommandError(ExitUsage, "a join takes at least 2 segments");
    // Over 99 segments is treated as a problem (status 3), not a usage error.
    if (count > MaxSegments)
        throw CommandError(ExitProblems, TooManySegments("join", job.segments.size()));
    std::vector<InputFile> inputs;
    inputs.reserve(job.segments.size());
    for (const auto& path : job.segments) {
        try {
            inputs.push_back(InputFile::Open(path, job.checking == Checking::NoCheck));
        } catch (const EInOutError& error) {
            FailInOut(path, error.what());
        }
    }

    const std::string output = CombinedPath(job.outputDir, job.segments.front(), count);
    // The output is compared with each open input, so a name that reaches a segment by another
    // path is still caught.
    const bool isInput = std::any_of(inputs.begin(), inputs.end(), [&](const InputFile& input) {
        return input.SameFileAs(output);
    });
    const std::string exists = CheckOutput(output, job.outputDir, isInput, job.force, "join");

    std::vector<std::int64_t> torn(inputs.size(), 0);
    // The total is the sum of every input's whole-record bytes. It becomes empty as soon as one
    // size is unknown and stays empty, so the progress line then has no total.
    std::optional<std::int64_t> total = 0;
    for (const InputFile& input : inputs)
        total = input.Size() && total ? std::optional(*total + WholeRecordBytes(*input.Size()))
                                      : std::nullopt;
    ProgressLine progress(stderr, total);
    const std::vector<RecordRun> runs = Inspect(job, inputs, progress, guard, torn);

    const auto start = std::chrono::steady_clock::now();
    std::int64_t written = 0;
    // The last point at which a signal stops the join before the output file is created.
    guard.Check();
    try {
        SafeFile file(output);
        const std::vector<std::int64_t> left = CopyRuns(
            runs, file.Descriptor(), output,
            [&](std::int64_t done) {
                written = done;
                progress.Update(done);
            },
            guard);
        // Bytes a run left uncopied are added to that segment's torn count for the warnings below.
        for (std::size_t i = 0; i < left.size(); ++i)
            torn[i] += left[i];
        // The last moment a signal still gives the file up; from here it is completed.
        guard.Check();
        // Commit returning false means the name was taken after CheckOutput; this gives status 4
        // with the same text.
        if (!file.Commit(job.force))
            throw CommandError(ExitOutputExists, exists);
    } catch (const EInOutError& error) {
        FailInOut(output, error.what());
    }
    // Only the copy and commit are timed; the inspection is not.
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
