/*
 * Feeds whole files through one MergePlanner, each as its own input in the order given, and
 * returns its plan. PlanMergeFiles may read the files twice: once with the given year for all of
 * them, then with the next year for the files whose first own time lies after New Year.
 */
#include "frames/MergePlan.h"
#include "frames/SegmentFile.h"

#include <algorithm>

namespace tavrel::frames {

namespace {

// Reads `file` from its start into the planner as one input.
void AddFile(MergePlanner& planner, FileHandle& file, UtcMillis modified, std::optional<int> year,
             const std::stop_token& stop) {
    planner.BeginInput(modified, year);
    const std::int64_t size = ReadRecords(
        file,
        [&planner](std::span<const std::uint8_t> records) {
            // Only whole RecordBytes slices reach the planner. EndInput works out the bytes left
            // outside whole records from the size returned.
            for (std::size_t at = 0; at + RecordBytes <= records.size(); at += RecordBytes)
                planner.Add(records.subspan(at).first<RecordBytes>());
        },
        stop);
    planner.EndInput(size);
}

MergePlan PlanOnce(std::span<const MergeFile> files, const std::vector<std::optional<int>>& years,
                   const std::function<void(std::size_t)>& beforeInput,
                   const std::stop_token& stop) {
    MergePlanner planner;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (beforeInput)
            beforeInput(i);
        AddFile(planner, *files[i].file, files[i].modified, years[i], stop);
    }
    return planner.Finish();
}

} // namespace

MergePlan PlanMerge(std::span<const MergeSource> sources, const std::stop_token& stop) {
    MergePlanner planner;
    for (const MergeSource& source : sources) {
        SegmentFile segment = OpenSegmentFile(source.path);
        AddFile(planner, segment.file, segment.modified, source.year, stop);
        // Each file is closed before the next is opened, so at most one is open at a time.
        segment.file.Close();
    }
    return planner.Finish();
}

MergePlan PlanMergeFiles(std::span<const MergeFile> files, std::optional<int> year,
                         const std::function<void(std::size_t)>& beforeInput,
                         const std::stop_token& stop) {
    std::vector<std::optional<int>> years(files.size(), year);
    MergePlan plan = PlanOnce(files, years, beforeInput, stop);
    if (!year)
        return plan;
    // For example, given 2023, a file whose first own time falls after New Year from the earliest
    // frame is read again as 2024. If no file does, the first plan stands.
    const std::vector<bool> next = StartsInNextYear(plan.firstTimes, *year);
    if (std::find(next.begin(), next.end(), true) == next.end())
        return plan;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (next[i])
            years[i] = *year + 1;
    return PlanOnce(files, years, beforeInput, stop);
}

} // namespace tavrel::frames
