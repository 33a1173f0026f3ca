#include "frames/CachedInspection.h"

#include "frames/SegmentFile.h"
#include "runtime/FileKey.h"

#include <memory>

namespace tavrel::frames {

namespace {

// Reads the open file and keeps its report, when the file did not change while it was read:
// a file still written would otherwise leave a report of bytes its key does not tell.
SegmentReport ReadAndKeep(FileHandle& file, UtcMillis modified, std::string path,
                          ReportCache& cache, const std::optional<FileKey>& before,
                          const InspectOptions& options) {
    SegmentReport report = InspectSegment(file, modified, std::move(path), options);
    if (before && KeyOfDescriptor(file.Descriptor()) == before)
        cache.Keep(*before, options.year, std::make_shared<const SegmentReport>(report));
    return report;
}

} // namespace

SegmentReport InspectCached(const std::string& path, ReportCache* cache,
                            const InspectOptions& options) {
    if (cache == nullptr)
        return InspectSegment(path, options);
    if (const auto key = KeyOf(path))
        if (const auto kept = cache->Find(path, *key, options.year))
            return *kept;
    SegmentFile segment = OpenSegmentFile(path);
    SegmentReport report = InspectCached(segment.file, segment.modified, path, cache, options);
    segment.file.Close();
    return report;
}

SegmentReport InspectCached(FileHandle& file, UtcMillis modified, std::string path,
                            ReportCache* cache, const InspectOptions& options) {
    if (cache == nullptr)
        return InspectSegment(file, modified, std::move(path), options);
    const auto key = KeyOfDescriptor(file.Descriptor());
    if (key)
        if (const auto kept = cache->Find(path, *key, options.year))
            return *kept;
    return ReadAndKeep(file, modified, std::move(path), *cache, key, options);
}

} // namespace tavrel::frames
