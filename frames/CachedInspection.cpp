/*
 * Gives segment reports from a ReportCache when it holds one for the file as it is now, and
 * otherwise reads the file and stores the new report. The path overload looks up by the key of the
 * path first. On a miss it opens the file and hands it to the descriptor overload, which keys by
 * the open descriptor so that what it stores matches the bytes read.
 */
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
    // The key was taken before reading and is compared after it. A file that changed meanwhile, or
    // that gave no key, is still read and its report returned, but the report is not kept.
    if (before && KeyOfDescriptor(file.Descriptor()) == before)
        cache.Keep(*before, options.year, std::make_shared<const SegmentReport>(report));
    return report;
}

} // namespace

std::vector<std::shared_ptr<const SegmentReport>>
KeptReports(std::span<const std::string> paths, ReportCache* cache, std::optional<int> year) {
    std::vector<std::shared_ptr<const SegmentReport>> kept(paths.size());
    if (cache == nullptr)
        return kept;
    std::vector<ReportCache::Wanted> wanted;
    // at[j] is the position in paths of wanted[j], so paths without a key stay null and each found
    // report lands in its own place.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (const auto key = KeyOf(paths[i])) {
            wanted.push_back({paths[i], *key});
            at.push_back(i);
        }
    const auto found = cache->FindEach(wanted, year);
    // Stops at the shorter of found and at.
    for (std::size_t j = 0; j < found.size() && j < at.size(); ++j)
        kept[at[j]] = found[j];
    return kept;
}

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
