#pragma once

#include "frames/MemoryReportCache.h"
#include "frames/ReportCache.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrel::frames {

// Reports kept in memory in front of a cache behind it (the store on disk), which is made
// when first asked for, on the thread that asks: making this one costs nothing, and a
// program that reads no segment never opens the store. A report found behind is kept in
// front too, so that a file checked again is not looked for on the disk again. Reports kept
// go behind together, on Flush, every HeldBack reports, and at the end: one write for many
// rather than one each while a folder is read. Safe to call from several threads.
class LayeredReportCache final : public ReportCache {
public:
    using MakeBehind = std::function<std::unique_ptr<ReportCache>()>;

    static constexpr std::size_t HeldBack = 256;

    explicit LayeredReportCache(MakeBehind makeBehind);
    ~LayeredReportCache() override;
    LayeredReportCache(const LayeredReportCache&) = delete;
    LayeredReportCache& operator=(const LayeredReportCache&) = delete;

    std::shared_ptr<const SegmentReport> Find(const std::string& path, const FileKey& key,
                                              std::optional<int> year) override;
    void Keep(const FileKey& key, std::optional<int> year,
              std::shared_ptr<const SegmentReport> report) override;
    void Flush() override;

private:
    ReportCache* Behind();

    MemoryReportCache front_;
    MakeBehind makeBehind_;
    std::once_flag made_;
    std::unique_ptr<ReportCache> behind_;
    std::mutex pendingMutex_;
    std::vector<Kept> pending_;
};

} // namespace tavrel::frames
