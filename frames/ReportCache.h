#pragma once

#include "frames/SegmentReport.h"
#include "runtime/FileKey.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    struct Wanted {
        std::string path;
        FileKey key;
    };
    // Find for each file, in order: for a store, one look for them all is far cheaper than
    // one look each.
    virtual std::vector<std::shared_ptr<const SegmentReport>>
    FindEach(std::span<const Wanted> files, std::optional<int> year) {
        std::vector<std::shared_ptr<const SegmentReport>> found;
        for (const Wanted& file : files)
            found.push_back(Find(file.path, file.key, year));
        return found;
    }
    // Keeps the report made of this version of the file.
    virtual void Keep(const FileKey& key, std::optional<int> year,
                      std::shared_ptr<const SegmentReport> report) = 0;
    struct Kept {
        FileKey key;
        std::optional<int> year;
        std::shared_ptr<const SegmentReport> report;
    };
    // Keep for each, in order: for a store, one write for them all.
    virtual void KeepEach(std::span<const Kept> reports) {
        for (const Kept& kept : reports)
            Keep(kept.key, kept.year, kept.report);
    }
    // Writes what Keep held back to write later; most caches hold nothing back.
    virtual void Flush() {}
};

} // namespace tavrel::frames
