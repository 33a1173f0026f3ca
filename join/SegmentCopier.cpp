/*
 * Joins segments record by record into one output through RecordFile, reporting an estimated
 * percentage, and tells whether an output name is already taken.
 */
#include "join/SegmentCopier.h"

#include "runtime/FileSystem.h"
#include "runtime/RecordFile.h"

#include <array>
#include <sys/stat.h>
#include <utility>

namespace tavrel {

int ProgressValue(long long recordCount, int joinCount) {
    const long long segments = joinCount > 0 ? joinCount : 1;
    // 1620 records over 3 segments give 1620 × 100 / 3240 = 50; fuller segments push it past 100.
    return static_cast<int>(recordCount * 100 / (segments * SegmentRecordEstimate));
}

bool OutputExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow the link, so one whose target is missing still counts.
    return FileExists(path) ||
           (IsUsablePath(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
}

void CopySegments(const JoinPlan& plan, const std::function<void(int)>& progress) {
    std::array<char, SegmentRecordSize> record;
    auto output = RecordFile::Create(plan.OutputPath);
    long long written = 0;
    for (const auto& path : plan.JoinInputs) {
        auto input = RecordFile::OpenRead(path);
        while (input.ReadRecord(record.data(), record.size())) {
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
