#include "join/SegmentCopier.h"

#include "runtime/RecordFile.h"

#include <array>
#include <utility>

namespace tavrel {

int ProgressValue(long long recordCount, int joinCount) {
    const long long segments = joinCount > 0 ? joinCount : 1;
    return static_cast<int>(recordCount * 100 / (segments * SegmentRecordEstimate));
}

void CopySegments(const JoinPlan& plan, const std::function<void(int)>& progress) {
    std::array<char, SegmentRecordSize> record;
    auto output = RecordFile::Create(plan.OutputPath);
    long long written = 0;
    for (const auto& path : plan.JoinInputs) {
        auto input = RecordFile::OpenRead(path);
        while (!input.AtEnd()) {
            input.ReadRecord(record.data(), record.size());
            output.WriteRecord(record.data(), record.size());
            ++written;
            if (progress)
                progress(ProgressValue(written, plan.JoinCount));
        }
        input.Close();
    }
    output.Close();
}

} // namespace tavrel
