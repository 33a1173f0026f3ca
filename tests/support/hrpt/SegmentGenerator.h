#pragma once

#include "frames/FrameTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::test {

// A segment of packed HRPT frames for tests and benchmarks, with chosen faults. Record
// indices count the frames as generated, 0 to frames - 1: a repeat adds a record after its
// first copy, and a dropped run leaves out time, not indices.
// Every frame is a frame of a pass that starts at `start`: its time, minor frame number and
// earth view follow from its number in the pass, so two segments of one pass (overlapping
// segments, two recordings) hold the same bytes for the same frame wherever neither is
// damaged.
struct SegmentSpec {
    int spacecraft = 15;         // NOAA-19
    frames::UtcMillis start = 0; // time of frame 0 of the pass
    int firstFrame = 0;          // the pass's frame the segment starts with
    int frames = 1080;
    int firstMinorFrame = 1; // of frame 0 of the pass
    // Records whose frame sync gets this many bits flipped (record index, bits).
    std::vector<std::pair<int, int>> syncErrors;
    // Records whose time code is garbage (a time far from its neighbours).
    std::vector<int> badTimeCodes;
    // Records whose time code is off by a little (record, milliseconds added), as a few
    // flipped low bits leave it: near its neighbours, off their 1/6 s step.
    std::vector<std::pair<int, int>> shiftedTimeCodes;
    // Records with bits of the earth view flipped by noise (record, bits).
    std::vector<std::pair<int, int>> earthNoise;
    // Frames left out after this record, as if lost (record index, count).
    std::vector<std::pair<int, int>> dropped;
    // Records written twice in a row.
    std::vector<int> repeated;
    // Records whose minor frame number is one ahead of the 1, 2, 3 cycle.
    std::vector<int> wrongMinorFrames;
    // Bytes cut from the end of the file (a torn last record).
    int tornBytes = 0;
    // Earth-view counts by the frame's number in the pass (the record index when the segment
    // starts the pass and nothing is dropped or repeated): a smooth gradient unless set.
    std::uint16_t (*pixel)(int frame, int pixel, int channel) = nullptr;
};

// The time of frame `frame` of a pass that starts at `start`: whole milliseconds, 166 or 167
// apart, as a frame clock counts them.
frames::UtcMillis PassFrameTime(frames::UtcMillis start, std::int64_t frame);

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
