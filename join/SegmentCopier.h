#pragma once

#include "join/JoinPlan.h"
#include "runtime/InOutError.h"
#include "runtime/RecordSize.h"

#include <functional>
#include <string>

namespace tavrel {

inline constexpr int SegmentRecordSize = static_cast<int>(RecordBytes);
// Records per segment that the progress value assumes.
inline constexpr int SegmentRecordEstimate = 1080;

// Record count x 100 / (JoinCount x SegmentRecordEstimate), fraction dropped; not capped.
int ProgressValue(long long recordCount, int joinCount);

// True when something the copy would replace lies at `path`: a file, or a symbolic link
// of any kind, even one that leads nowhere. A folder does not count.
bool OutputExists(const std::string& path);

// Writes plan.OutputPath as the inputs one after another in whole records, calling
// `progress` after every record. Throws EInOutError; records written before a failure
// stay in the output, and every file opened is closed. A link at the output path is
// replaced by the file, never written through.
void CopySegments(const JoinPlan& plan, const std::function<void(int)>& progress);

} // namespace tavrel
