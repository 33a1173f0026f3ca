#pragma once

#include <cstdint>
#include <string>

namespace tavrel::bench {

// Writes a segment of `records` HRPT frames of NOAA-19, one every 1/6 s from
// `startMs` (milliseconds of day 345), with a smooth earth view: the input of the
// inspector benchmarks, which cannot reach the tests' generator.
void WriteHrptSegment(const std::string& path, int records, std::uint32_t startMs);

} // namespace tavrel::bench
