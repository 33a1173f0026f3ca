#include "frames/RecordRuns.h"

#include <algorithm>
#include <limits>

namespace tavrel::frames {

void RecordRuns::Add(std::int64_t record) {
    if (runs_.empty() || record > runs_.back().End()) {
        runs_.push_back({record, 1});
        ++count_;
        return;
    }
    // The first run that ends at or after the record: it holds it, ends right before it,
    // or lies wholly after it.
    const auto at = std::partition_point(
        runs_.begin(), runs_.end(), [record](const RecordRun& run) { return run.End() < record; });
    if (at->first <= record && record < at->End())
        return;
    ++count_;
    if (at->End() == record) {
        ++at->count;
        const auto next = at + 1;
        if (next != runs_.end() && next->first == at->End()) {
            at->count += next->count;
            runs_.erase(next);
        }
    } else if (at->first == record + 1) {
        --at->first;
        ++at->count;
    } else {
        runs_.insert(at, {record, 1});
    }
}

bool RecordRuns::Append(RecordRun run) {
    if (run.first < 0 || run.count <= 0 ||
        run.count > std::numeric_limits<std::int64_t>::max() - run.first)
        return false;
    if (!runs_.empty() && run.first <= runs_.back().End())
        return false;
    runs_.push_back(run);
    count_ += run.count;
    return true;
}

} // namespace tavrel::frames
