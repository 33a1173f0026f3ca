/*
 * Keeps one report per device, inode and year in a map guarded by the mutex, and Keep replaces
 * what a slot held. Find also requires the whole FileKey to match, so a slot holding another
 * version of the file misses.
 */
#include "frames/MemoryReportCache.h"

namespace tavrel::frames {

std::shared_ptr<const SegmentReport>
MemoryReportCache::Find(const std::string& path, const FileKey& key, std::optional<int> year) {
    std::shared_ptr<const SegmentReport> report;
    {
        const std::lock_guard lock(mutex_);
        const auto found = kept_.find(Slot{key.device, key.inode, year});
        if (found == kept_.end() || found->second.key != key)
            return nullptr;
        report = found->second.report;
    }
    // The copy is made outside the lock, and the report kept stays shared and unaltered.
    if (report->path == path)
        return report;
    // Another name of the same file: the same findings under the name asked for.
    auto named = std::make_shared<SegmentReport>(*report);
    named->path = path;
    return named;
}

void MemoryReportCache::Keep(const FileKey& key, std::optional<int> year,
                             std::shared_ptr<const SegmentReport> report) {
    if (!report)
        return;
    const std::lock_guard lock(mutex_);
    kept_.insert_or_assign(Slot{key.device, key.inode, year}, Kept{key, std::move(report)});
}

} // namespace tavrel::frames
