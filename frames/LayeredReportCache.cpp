/*
 * Answers a lookup from the memory front first and from the cache behind only on a miss, then
 * copies what was found behind into the front. A kept report goes into the front at once and waits
 * in pending_ until Flush sends the whole batch behind. The cache behind is only ever reached
 * through Behind.
 */
#include "frames/LayeredReportCache.h"

namespace tavrel::frames {

LayeredReportCache::LayeredReportCache(MakeBehind makeBehind)
    : makeBehind_(std::move(makeBehind)) {}

ReportCache* LayeredReportCache::Behind() {
    // Threads racing here wait for the one running the lambda. With no maker, behind_ stays null
    // and the layer behind is skipped.
    std::call_once(made_, [this] {
        if (makeBehind_)
            behind_ = makeBehind_();
    });
    return behind_.get();
}

std::shared_ptr<const SegmentReport>
LayeredReportCache::Find(const std::string& path, const FileKey& key, std::optional<int> year) {
    if (auto report = front_.Find(path, key, year))
        return report;
    ReportCache* behind = Behind();
    if (behind == nullptr)
        return nullptr;
    auto report = behind->Find(path, key, year);
    if (report)
        front_.Keep(key, year, report);
    return report;
}

LayeredReportCache::~LayeredReportCache() {
    try {
        Flush();
    } catch (...) {
        // A cache's loss is a report read again, never a failure of the program.
    }
}

void LayeredReportCache::Keep(const FileKey& key, std::optional<int> year,
                              std::shared_ptr<const SegmentReport> report) {
    if (!report)
        return;
    front_.Keep(key, year, report);
    bool full = false;
    {
        const std::lock_guard lock(pendingMutex_);
        pending_.push_back({key, year, std::move(report)});
        full = pending_.size() >= HeldBack;
    }
    if (full)
        Flush();
}

void LayeredReportCache::Flush() {
    std::vector<Kept> writing;
    {
        const std::lock_guard lock(pendingMutex_);
        // Swapping under the lock and writing outside it lets Keep go on queuing during the slow
        // write.
        writing.swap(pending_);
    }
    if (writing.empty())
        return;
    if (ReportCache* behind = Behind())
        behind->KeepEach(writing);
}

} // namespace tavrel::frames
