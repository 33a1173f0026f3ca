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

} // namespace tavrel::bench
