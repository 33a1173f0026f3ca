#pragma once

#include "frames/RecordRuns.h"
#include "frames/SegmentReport.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavrel::frames {

// The lists of a segment report as the report store keeps them, 16 bytes an entry in
// little-endian order whatever the machine: a gap is its record (int64) and its seconds
// (the IEEE 754 double's bits); a run of bad records is its first record and its count
// (two int64).
std::vector<std::uint8_t> GapBytes(const std::vector<FrameGap>& gaps);
std::vector<std::uint8_t> RunBytes(const RecordRuns& runs);

// Read back; none when the bytes are not what GapBytes or RunBytes gave.
std::optional<std::vector<FrameGap>> GapsFrom(std::span<const std::uint8_t> bytes);
std::optional<RecordRuns> RunsFrom(std::span<const std::uint8_t> bytes);

} // namespace tavrel::frames
