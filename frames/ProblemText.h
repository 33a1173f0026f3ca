#pragma once

#include "frames/Continuity.h"
#include "frames/MergePlan.h"

#include <span>
#include <string>
#include <vector>

namespace tavrel::frames {

// Each problem CountProblems counts, in words for people, segment by segment with the link
// to the next after each: "gap of 42.5 s between a.hpt and b.hpt", "b.hpt is from NOAA-18,
// a.hpt from NOAA-19", "a.hpt ends in a torn record of 1200 bytes", "a.hpt loses 2.0 s of
// frames after record 11", then "order by time: 3, 1, 2" when that differs. Names are the
// files' bare names ("segment N" for a report without a path); seconds have one decimal,
// and from a minute on say it in minutes too: "gap of 3490.0 s (58 min 10 s) between ...".
std::vector<std::string> DescribeProblems(std::span<const SegmentReport> reports,
                                          const Continuity& continuity);
// The same of reports kept elsewhere, without copying them.
std::vector<std::string> DescribeProblems(std::span<const SegmentReport* const> reports,
                                          const Continuity& continuity);

// Each problem of a merge in words, the inputs by the bare names of `paths`: "no segment
// holds a frame in sync", "b.hpt holds no frame of NOAA-19: 30 frames of another
// spacecraft", "b.hpt holds no frame in sync", "b.hpt holds no frame of NOAA-19 that could
// be placed in time".
std::vector<std::string> DescribeMergeProblems(const MergePlan& plan,
                                               std::span<const std::string> paths);

} // namespace tavrel::frames
