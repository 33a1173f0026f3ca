#pragma once

#include "frames/FrameTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::test {

// A segment of packed HRPT frames for tests and benchmarks, with chosen faults. Record
// indices count the frames as generated, 0 to frames - 1: a repeat adds a record after its
// first copy, and a dropped run leaves out time, not indices.
struct SegmentSpec {
    int spacecraft = 15;         // NOAA-19
    frames::UtcMillis start = 0; // time of the first frame
    int frames = 1080;
    int firstMinorFrame = 1;
    // Records whose frame sync gets this many bits flipped (record index, bits).
    std::vector<std::pair<int, int>> syncErrors;
    // Records whose time code is garbage (a time far from its neighbours).
    std::vector<int> badTimeCodes;
    // Frames left out after this record, as if lost (record index, count).
    std::vector<std::pair<int, int>> dropped;
    // Records written twice in a row.
    std::vector<int> repeated;
    // Records whose minor frame number is one ahead of the 1, 2, 3 cycle.
    std::vector<int> wrongMinorFrames;
    // Bytes cut from the end of the file (a torn last record).
    int tornBytes = 0;
    // Earth-view counts: a smooth gradient unless set.
    std::uint16_t (*pixel)(int record, int pixel, int channel) = nullptr;
};

// The bytes of one frame of `spacecraft` at `time` with minor frame number `minorFrame`.
std::vector<std::uint8_t> PackFrame(int spacecraft, frames::UtcMillis time, int minorFrame);

// The bytes of a whole segment.
std::vector<std::uint8_t> MakeSegment(const SegmentSpec& spec);

// Writes the segment to `path`, with its modification time set to the time of the last
// frame plus one second, as a recorder leaves it.
void WriteSegment(const std::string& path, const SegmentSpec& spec);

// Bytes that are not HRPT at all (no frame in sync), whole records of them.
std::vector<std::uint8_t> MakeNoise(int records, std::uint32_t seed = 1);

} // namespace tavrel::test
