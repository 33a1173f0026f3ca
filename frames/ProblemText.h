#pragma once

#include "frames/Continuity.h"

#include <span>
#include <string>
#include <vector>

namespace tavrel::frames {

// Each problem of a run of segments in words, for people: "gap of 42.5 s between a.hpt and
// b.hpt", "b.hpt is from NOAA-18", "a.hpt ends in a torn record of 1200 bytes",
// "order by time: 3, 1, 2". Names are the files' bare names.
std::vector<std::string> DescribeProblems(std::span<const SegmentReport> reports,
                                          const Continuity& continuity);

} // namespace tavrel::frames
