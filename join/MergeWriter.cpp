/*
 * Holds a merge's opened segments and the plan made from them. Plan hands each input's file and
 * modification time to frames::PlanMergeFiles. Write maps every planned run onto the same
 * InputFile objects for CopyRuns. OutputPath and Bytes read the stored plan, so they reflect the
 * last Plan call.
 */
#include "join/MergeWriter.h"

#include "join/JoinPlan.h"
#include "runtime/FileSystem.h"
#include "runtime/SafeFile.h"

#include <stdexcept>

namespace tavrel {

MergeWriter::MergeWriter(const std::vector<std::string>& segments) {
    inputs_.reserve(segments.size());
    for (const auto& path : segments) {
        try {
            inputs_.push_back(InputFile::Open(path, false));
        } catch (const EInOutError& error) {
            // Names the segment that failed; inputs already opened are released as inputs_ is
            // destroyed by the throw.
            throw EFileError(path, error);
        }
    }
}

const frames::MergePlan& MergeWriter::Plan(std::optional<int> year,
                                           const std::function<void(std::size_t)>& beforeInput) {
    std::vector<frames::MergeFile> files;
    files.reserve(inputs_.size());
    for (InputFile& input : inputs_)
        files.push_back({&input.File(), input.ModifiedMillis()});
    // Tracks the index last announced, so an EInOutError from inside the planner is pinned on the
    // input being read.
    std::size_t reading = 0;
    try {
        plan_ = frames::PlanMergeFiles(files, year, [&](std::size_t i) {
            if (beforeInput)
                beforeInput(i);
            reading = i;
        });
    } catch (const EFileError&) {
        throw;
    } catch (const EInOutError& error) {
        throw EFileError(inputs_[reading].Path(), error);
    }
    return plan_;
}

std::string MergeWriter::OutputPath(const std::string& folder) const {
    if (plan_.runs.empty())
        throw std::logic_error("a merge without a frame has no output");
    // Named after the input of the first run, not the first input. The count is every input, even
    // one that adds no run.
    return JoinPath(folder, MergedFileName(BareName(inputs_[plan_.runs.front().input].Path()),
                                           static_cast<int>(inputs_.size())));
}

bool MergeWriter::IsInput(const std::string& path) const {
    for (const auto& input : inputs_)
        if (input.SameFileAs(path))
            return true;
    return false;
}

bool MergeWriter::Write(const std::string& output, bool replace, const CopyEvents& events) {
    std::vector<RecordRun> runs;
    runs.reserve(plan_.runs.size());
    for (const frames::MergeRun& run : plan_.runs)
        runs.push_back({&inputs_[run.input], run.firstRecord, run.records});
    // A stop here comes before any file is made.
    if (events.check)
        events.check();
    try {
        SafeFile file(output);
        CopyRuns(runs, file.Descriptor(), output, events);
        if (events.check)
            events.check();
        return file.Commit(replace);
    } catch (const EFileError&) {
        throw;
    } catch (const EInOutError& error) {
        throw EFileError(output, error);
    }
}

} // namespace tavrel
