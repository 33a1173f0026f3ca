#pragma once

#include "frames/FrameTime.h"
#include "frames/Record.h"
#include "frames/SegmentReport.h"
#include "tests/support/hrpt/SegmentGenerator.h"

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <span>
#include <vector>

namespace tavrel::frames::testing {

// 2026-12-11 14:02:11.250 UTC, day 345.
inline constexpr UtcMillis Start = 1'796'997'731'250;
inline constexpr std::int64_t Record = static_cast<std::int64_t>(RecordBytes);

// A segment of `frames` frames of `spacecraft` from `start`, without faults.
inline test::SegmentSpec Spec(int frames, UtcMillis start = Start, int spacecraft = 15) {
    test::SegmentSpec spec;
    spec.spacecraft = spacecraft;
    spec.start = start;
    spec.frames = frames;
    return spec;
}

// The report of a generated segment, its file written a second after the last frame.
inline SegmentReport Inspect(const test::SegmentSpec& spec, InspectOptions options = {}) {
    const std::vector<std::uint8_t> bytes = test::MakeSegment(spec);
    return InspectBytes(bytes, spec.start + spec.frames * 1000 / 6 + 1000, options);
}

// The view of record `index` of a segment's bytes.
inline RecordView RecordAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    return RecordView(std::span(bytes).subspan(index * RecordBytes).first<RecordBytes>());
}

inline long CountOpenDescriptors() {
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return std::distance(begin(entries), end(entries));
}

} // namespace tavrel::frames::testing
