#include "frames/Continuity.h"

#include <algorithm>
#include <numeric>

namespace tavrel::frames {
namespace {

// In sixths of a millisecond, where the 1/6 s step is a whole 1000; in floating point so
// that no pair of times can overflow.
constexpr double Step = 1000;
constexpr double HalfStep = Step / 2;

Link Judge(std::size_t from, const SegmentReport& a, const SegmentReport& b) {
    Link link{from, from + 1, Verdict::Continuous, std::nullopt};
    if (!a.spacecraft || !b.spacecraft || *a.spacecraft != *b.spacecraft) {
        link.verdict = Verdict::OtherSpacecraft;
        return link;
    }
    if (!a.firstTime || !b.firstTime || !a.lastTime) {
        // Frames in sync but not one good time code: nothing to follow, a gap of no
        // known length.
        link.verdict = Verdict::Gap;
        return link;
    }
    if (*b.firstTime < *a.firstTime) {
        link.verdict = Verdict::OutOfOrder;
        return link;
    }
    // Continuous within half a frame period of the 1/6 s step.
    const double step = (static_cast<double>(*b.firstTime) - static_cast<double>(*a.lastTime)) * 6;
    if (step - Step > HalfStep) {
        link.verdict = Verdict::Gap;
        link.seconds = (step - Step) / 6000.0;
    } else if (Step - step > HalfStep) {
        link.verdict = Verdict::Overlap;
        link.seconds = (Step - step) / 6000.0;
    }
    return link;
}

} // namespace

std::string VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Continuous:
        return "continuous";
    case Verdict::Gap:
        return "gap";
    case Verdict::Overlap:
        return "overlap";
    case Verdict::OtherSpacecraft:
        return "other spacecraft";
    case Verdict::OutOfOrder:
        return "out of order";
    }
    return "continuous";
}

namespace {

// `at(i)` is the i-th report of `count`.
template <class At> Continuity Check(std::size_t count, const At& at) {
    Continuity continuity;
    for (std::size_t i = 0; i + 1 < count; ++i)
        continuity.links.push_back(Judge(i, at(i), at(i + 1)));

    // Segments without a good time keep their place after those with one.
    continuity.timeOrder.resize(count);
    std::iota(continuity.timeOrder.begin(), continuity.timeOrder.end(), std::size_t{0});
    std::stable_sort(continuity.timeOrder.begin(), continuity.timeOrder.end(),
                     [&at](std::size_t x, std::size_t y) {
                         const auto& a = at(x).firstTime;
                         const auto& b = at(y).firstTime;
                         if (a && b)
                             return *a < *b;
                         return a.has_value() && !b.has_value();
                     });
    for (std::size_t i = 0; i < continuity.timeOrder.size(); ++i)
        continuity.orderDiffers = continuity.orderDiffers || continuity.timeOrder[i] != i;
    return continuity;
}

} // namespace

Continuity CheckContinuity(std::span<const SegmentReport> reports) {
    return Check(reports.size(),
                 [reports](std::size_t i) -> const SegmentReport& { return reports[i]; });
}

Continuity CheckContinuity(std::span<const SegmentReport* const> reports) {
    return Check(reports.size(),
                 [reports](std::size_t i) -> const SegmentReport& { return *reports[i]; });
}

std::int64_t OwnProblems(const SegmentReport& report) {
    return (report.trailingBytes > 0 ? 1 : 0) + (report.IsHrpt() ? 0 : 1) +
           static_cast<std::int64_t>(report.gaps.size()) + report.backwardJumps;
}

int CountProblems(std::span<const SegmentReport> reports, const Continuity& continuity) {
    std::int64_t problems = 0;
    for (const SegmentReport& report : reports)
        problems += OwnProblems(report);
    for (const Link& link : continuity.links)
        problems += link.verdict == Verdict::Continuous ? 0 : 1;
    return static_cast<int>(std::min<std::int64_t>(problems, 1'000'000'000));
}

} // namespace tavrel::frames
