/*
 * Gives the benchmarks a private folder created with mkdtemp and removed with all its contents
 * when the object is destroyed. Segments writes six files of generated records the first time a
 * record count is asked for, and returns the cached paths after that. SharedFolder and
 * ListingFolder each hold one function-local static folder, so each is built on first use and
 * removed at program exit. ListingFolder fills its folder once with ListedSegments empty files,
 * created in a shuffled order from a fixed seed, so every run gets the same order.
 */
#include "bench/SegmentFolder.h"

#include "join/SegmentCopier.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tavrel::bench {

SegmentFolder::SegmentFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer with the folder's name, which is why path_ is
    // taken from the pattern afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a folder for the segments");
    path_ = pattern;
}

SegmentFolder::~SegmentFolder() {
    std::error_code ignored;
    // The error_code form does not throw, so a failed removal cannot escape the destructor.
    std::filesystem::remove_all(path_, ignored);
}

const std::vector<std::string>& SegmentFolder::Segments(int records) {
    auto& paths = segments_[records];
    if (!paths.empty())
        return paths;
    // One buffer is reused for every record; only every 64th byte is overwritten, and all other
    // bytes stay zero.
    std::string record(SegmentRecordSize, '\0');
    for (int segment = 0; segment < JoinedSegments; ++segment) {
        const std::string path =
            File("segment-" + std::to_string(records) + "-" + std::to_string(segment) + ".hpt");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int r = 0; r < records; ++r) {
            for (std::size_t i = 0; i < record.size(); i += 64)
                record[i] = static_cast<char>(segment * 131 + r + static_cast<int>(i));
            out.write(record.data(), static_cast<std::streamsize>(record.size()));
        }
        if (!out)
            throw std::runtime_error("cannot write " + path);
        // A path is added only after its file has been written.
        paths.push_back(path);
    }
    return paths;
}

std::int64_t SegmentFolder::JoinedBytes(int records) {
    // The first factor is std::int64_t, so the product of six segments, the records and the record
    // size is not formed in int.
    return std::int64_t{JoinedSegments} * records * SegmentRecordSize;
}

std::string SegmentFolder::File(const std::string& name) const {
    return path_ + "/" + name;
}

SegmentFolder& SharedFolder() {
    static SegmentFolder folder;
    return folder;
}

SegmentFolder& ListingFolder() {
    static SegmentFolder folder;
    static const bool filled = [] {
        const char* const satellites[] = {"NOAA19", "noaa18", "Metop-B", "FENGYUN-3C", "metop-c"};
        std::vector<std::string> names;
        for (int i = 0; i < ListedSegments; ++i) {
            // Five names share each minute; i / 5 and i % 5 together recover i, so no two names
            // are the same. For i = 7 this gives satellite 2, minute 1 (digits 100001), segment 7
            // and a lower-case extension.
            const int minute = i / 5;
            names.push_back(std::string(satellites[i % 5]) + "_2024" +
                            std::to_string(100000 + minute) + "_hrpt_segment_" +
                            std::to_string(i % 97) + (i % 3 == 0 ? ".HPT" : ".hpt"));
        }
        // The seed is fixed, so the creation order is shuffled the same way in every run.
        std::shuffle(names.begin(), names.end(), std::mt19937(20240101));
        for (const auto& name : names)
            std::ofstream(folder.File(name));
        return true;
    }();
    static_cast<void>(filled);
    return folder;
}

} // namespace tavrel::bench
