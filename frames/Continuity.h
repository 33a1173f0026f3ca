#pragma once

#include "frames/SegmentReport.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrel::frames {

// Neighbours that are not one pass of one satellite; a neighbour without a frame in sync
// counts as another spacecraft.
enum class Verdict { Continuous, Gap, Overlap, OtherSpacecraft, OutOfOrder };

// "continuous", "gap", "overlap", "other spacecraft", "out of order".
std::string VerdictName(Verdict verdict);

struct Link {
    std::size_t from = 0;
    std::size_t to = 0;
    Verdict verdict = Verdict::Continuous;
    std::optional<double> seconds; // gap or overlap length
};

struct Continuity {
    std::vector<Link> links;            // one per neighbour pair, in the order given
    std::vector<std::size_t> timeOrder; // indices sorted by first good time
    bool orderDiffers = false;          // timeOrder is not 0, 1, 2 ...
};

// Verdicts between neighbours in the order given, as a join would take them.
Continuity CheckContinuity(std::span<const SegmentReport> reports);
// The same of reports kept elsewhere, without copying them.
Continuity CheckContinuity(std::span<const SegmentReport* const> reports);

// The problems of one segment alone: a torn last record, no frame in sync, each gap inside
// it, each step back in time inside it.
std::int64_t OwnProblems(const SegmentReport& report);

// Each segment's own problems and every link that is not continuous.
int CountProblems(std::span<const SegmentReport> reports, const Continuity& continuity);

} // namespace tavrel::frames
