#pragma once

#include "frames/ReportCache.h"
#include "frames/SegmentReport.h"
#include "runtime/FileHandle.h"

#include <string>

namespace tavrel::frames {

// The report of the file at `path`: the one `cache` keeps for this version of the file and
// the year given, found without opening the file; otherwise the file is read and its report
// kept. Without a cache (nullptr) the file is read. Throws as InspectSegment does.
SegmentReport InspectCached(const std::string& path, ReportCache* cache,
                            const InspectOptions& options = {});

// The same over a file already open, keyed by its descriptor, so that the report is that
// of exactly the file then copied.
SegmentReport InspectCached(FileHandle& file, UtcMillis modified, std::string path,
                            ReportCache* cache, const InspectOptions& options = {});

} // namespace tavrel::frames
