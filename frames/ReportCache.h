#pragma once

#include "frames/SegmentReport.h"
#include "runtime/FileKey.h"

#include <memory>
#include <optional>
#include <string>

namespace tavrel::frames {

// Reports kept per version of a file, so that a file is read again only when it changed.
// A report depends on the file's bytes, which the key tells apart, and on the year given
// to its first frame (none: chosen from the modification time, which is in the key).
// Implementations are safe to call from several threads.
class ReportCache {
public:
    virtual ~ReportCache() = default;

    // The report kept for this version of the file and year, with `path` as its path; none
    // when there is none.
    virtual std::shared_ptr<const SegmentReport> Find(const std::string& path, const FileKey& key,
                                                      std::optional<int> year) = 0;
    // Keeps the report made of this version of the file.
    virtual void Keep(const FileKey& key, std::optional<int> year,
                      std::shared_ptr<const SegmentReport> report) = 0;
};

} // namespace tavrel::frames
