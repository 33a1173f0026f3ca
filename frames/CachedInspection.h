#pragma once

#include "frames/ReportCache.h"
#include "frames/SegmentReport.h"
#include "runtime/FileHandle.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tavrel::frames {

// The report of the file at `path`: the one `cache` keeps for this version of the file and
// the year given, found without opening the file; otherwise the file is read and its report
// kept. Without a cache (nullptr) the file is read. Throws as InspectSegment does.
SegmentReport InspectCached(const std::string& path, ReportCache* cache,
                            const InspectOptions& options = {});

// The reports `cache` keeps for the files at `paths` as they are now, in order (null where
// it keeps none), without opening any file; all null without a cache.
std::vector<std::shared_ptr<const SegmentReport>>
KeptReports(std::span<const std::string> paths, ReportCache* cache, std::optional<int> year);

// The same over a file already open, keyed by its descriptor, so that the report is that
// of exactly the file then copied.
SegmentReport InspectCached(FileHandle& file, UtcMillis modified, std::string path,
                            ReportCache* cache, const InspectOptions& options = {});

} // namespace tavrel::frames
