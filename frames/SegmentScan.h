#pragma once

#include "frames/Record.h"
#include "frames/SegmentReport.h"
#include "frames/TimeJudge.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tavrel::frames {

// Judges the records of one segment in file order, one at a time, so a segment of any
// length is read once with memory that does not grow with it. Time codes are judged by
// TimeJudge, within about a second of where the last good frame predicts them.
class SegmentScan final {
public:
    SegmentScan(UtcMillis fileModified, std::optional<int> year);

    void Add(std::span<const std::uint8_t, RecordBytes> record);
    // The report over every record added; `size` is the file's size in bytes.
    SegmentReport Finish(std::string path, std::int64_t size);

private:
    struct Timed {
        std::int64_t record = 0;
        UtcMillis time = 0;
        int year = 0;
        int minorFrame = 0;
    };

    Timed TimeOf(std::int64_t record, const RecordView& view) const;
    void Accept(const Timed& frame, const Timed* previous);
    void Reject(const Timed& frame);

    UtcMillis fileModified_;
    std::optional<int> year_;
    std::int64_t records_ = 0;
    std::array<std::int64_t, 16> addresses_{};
    TimeJudge<Timed> judge_;
    SegmentReport report_;
};

} // namespace tavrel::frames
