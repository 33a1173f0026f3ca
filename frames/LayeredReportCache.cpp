#include "frames/LayeredReportCache.h"

namespace tavrel::frames {

LayeredReportCache::LayeredReportCache(MakeBehind makeBehind)
    : makeBehind_(std::move(makeBehind)) {}

ReportCache* LayeredReportCache::Behind() {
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

void LayeredReportCache::Keep(const FileKey& key, std::optional<int> year,
                              std::shared_ptr<const SegmentReport> report) {
    if (!report)
        return;
    front_.Keep(key, year, report);
    if (ReportCache* behind = Behind())
        behind->Keep(key, year, std::move(report));
}

} // namespace tavrel::frames
