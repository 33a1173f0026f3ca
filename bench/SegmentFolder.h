#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavrel::bench {

inline constexpr int JoinedSegments = 6;

// A temporary folder of segment files for the benchmarks, removed with everything in it.
class SegmentFolder final {
public:
    SegmentFolder();
    ~SegmentFolder();
    SegmentFolder(const SegmentFolder&) = delete;
    SegmentFolder& operator=(const SegmentFolder&) = delete;

    // Six segments of `records` records each, written the first time they are asked for.
    const std::vector<std::string>& Segments(int records);
    // The size of the six segments together.
    static std::int64_t JoinedBytes(int records);
    std::string File(const std::string& name) const;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::map<int, std::vector<std::string>> segments_;
};

// The one folder of a benchmark run: the inputs are written once, not for every benchmark.
SegmentFolder& SharedFolder();

inline constexpr int ListedSegments = 20'000;

// ListedSegments empty segment files named as receiving stations name them, in mixed letter
// case, created in random order so the folder's own order is no help to a sort.
SegmentFolder& ListingFolder();

} // namespace tavrel::bench
