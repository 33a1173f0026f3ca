#include "frames/MergePlan.h"
#include "frames/SegmentFile.h"

namespace tavrel::frames {

MergePlan PlanMerge(std::span<const MergeSource> sources, const std::stop_token& stop) {
    MergePlanner planner;
    for (const MergeSource& source : sources) {
        SegmentFile segment = OpenSegmentFile(source.path);
        planner.BeginInput(segment.modified, source.year);
        const std::int64_t size = ReadRecords(
            segment.file,
            [&planner](std::span<const std::uint8_t> records) {
                for (std::size_t at = 0; at + RecordBytes <= records.size(); at += RecordBytes)
                    planner.Add(records.subspan(at).first<RecordBytes>());
            },
            stop);
        segment.file.Close();
        planner.EndInput(size);
    }
    return planner.Finish();
}

} // namespace tavrel::frames
