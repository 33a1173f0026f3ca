#pragma once

#include "frames/MemoryReportCache.h"
#include "frames/ReportCache.h"

#include <functional>
#include <memory>
#include <mutex>

namespace tavrel::frames {

// Reports kept in memory in front of a cache behind it (the store on disk), which is made
// when first asked for, on the thread that asks: making this one costs nothing, and a
// program that reads no segment never opens the store. A report found behind is kept in
// front too, so that a file checked again is not looked for on the disk again. Safe to call
// from several threads.
class LayeredReportCache final : public ReportCache {
public:
    using MakeBehind = std::function<std::unique_ptr<ReportCache>()>;

    explicit LayeredReportCache(MakeBehind makeBehind);

    std::shared_ptr<const SegmentReport> Find(const std::string& path, const FileKey& key,
                                              std::optional<int> year) override;
    void Keep(const FileKey& key, std::optional<int> year,
              std::shared_ptr<const SegmentReport> report) override;

private:
    ReportCache* Behind();

    MemoryReportCache front_;
    MakeBehind makeBehind_;
    std::once_flag made_;
    std::unique_ptr<ReportCache> behind_;
};

} // namespace tavrel::frames
