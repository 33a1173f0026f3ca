#pragma once

#include "frames/ReportCache.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace tavrel::frames {

// Reports kept in memory for the life of the process: the last version read of each file
// (by device and inode, so a second name of the file finds it too) and year.
class MemoryReportCache final : public ReportCache {
public:
    std::shared_ptr<const SegmentReport> Find(const std::string& path, const FileKey& key,
                                              std::optional<int> year) override;
    void Keep(const FileKey& key, std::optional<int> year,
              std::shared_ptr<const SegmentReport> report) override;

private:
    // Device, inode and year: a newer version of a file takes the place of the one before.
    using Slot = std::tuple<std::uint64_t, std::uint64_t, std::optional<int>>;
    struct Kept {
        FileKey key;
        std::shared_ptr<const SegmentReport> report;
    };

    std::mutex mutex_;
    std::map<Slot, Kept> kept_;
};

} // namespace tavrel::frames
