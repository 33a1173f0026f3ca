/*
 * Puts the problems of a run of segments, and of a merge plan, into lines for people.
 * DescribeProblems walks the reports in order: it gives each segment's own faults through
 * DescribeSegment, then the links leaving that segment through DescribeLink, and ends with the
 * time order when that differs. The overload on values only builds pointers. DescribeMergeProblems
 * words each problem of a plan from its input's counts. Seconds and NameOf give every line the
 * same form of durations and names.
 */
#include "frames/ProblemText.h"

#include "frames/Record.h"
#include "runtime/FileSystem.h"

#include <cmath>
#include <cstdio>

namespace tavrel::frames {
namespace {

// "42.5 s"; from a minute on, also in minutes or hours: "3490.0 s (58 min 10 s)".
std::string Seconds(double seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    std::string said = text;
    // !(seconds >= 60) also holds for NaN. Such values, and those above 1e12, keep only the
    // seconds, and the 1e12 cap keeps llround within the range of long long.
    if (!(seconds >= 60) || seconds > 1e12)
        return said;
    // Rounded to whole seconds: 3490.04 gives 3490, which reads " (58 min 10 s)"; 7325 gives " (2
    // h 2 min)", with the seconds dropped.
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (whole < 3600)
        std::snprintf(text, sizeof text, " (%lld min %lld s)", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, " (%lld h %lld min)", whole / 3600, whole % 3600 / 60);
    return said + text;
}

// The bare file name; a report made from bytes in memory has no path, so its place.
std::string NameOf(std::span<const SegmentReport* const> reports, std::size_t index) {
    const std::string& path = reports[index]->path;
    // The place is counted from 1: the third report without a path is "segment 3".
    return path.empty() ? "segment " + std::to_string(index + 1) : BareName(path);
}

void DescribeSegment(std::span<const SegmentReport* const> reports, std::size_t index,
                     std::vector<std::string>& lines) {
    const SegmentReport& report = *reports[index];
    const std::string name = NameOf(reports, index);
    // A report that is not HRPT still has its gaps, jumps and torn end listed when it has any.
    if (!report.IsHrpt())
        lines.push_back(name + " is not HRPT: no frame in sync");
    for (const FrameGap& gap : report.gaps)
        lines.push_back(name + " loses " + Seconds(gap.seconds) + " of frames after record " +
                        std::to_string(gap.afterRecord + 1));
    if (report.backwardJumps == 1)
        lines.push_back(name + " goes back in time once");
    else if (report.backwardJumps > 1)
        lines.push_back(name + " goes back in time " + std::to_string(report.backwardJumps) +
                        " times");
    if (report.trailingBytes > 0)
        lines.push_back(name + " ends in a torn record of " + std::to_string(report.trailingBytes) +
                        " bytes");
}

std::string DescribeLink(std::span<const SegmentReport* const> reports, const Link& link) {
    const std::string from = NameOf(reports, link.from);
    const std::string to = NameOf(reports, link.to);
    switch (link.verdict) {
    case Verdict::Continuous:
        return {};
    case Verdict::Gap:
        // A gap without seconds is worded as lacking a good time code.
        if (!link.seconds)
            return "no good time code to follow from " + from + " to " + to;
        return "gap of " + Seconds(*link.seconds) + " between " + from + " and " + to;
    case Verdict::Overlap:
        // An overlap without seconds reads as 0.0 s.
        return "overlap of " + Seconds(link.seconds.value_or(0)) + " between " + from + " and " +
               to;
    case Verdict::OtherSpacecraft: {
        const auto& a = reports[link.from]->spacecraft;
        const auto& b = reports[link.to]->spacecraft;
        // The later segment is checked first, so when neither has a spacecraft, the line names
        // `to` as not HRPT.
        if (!b)
            return to + " cannot follow " + from + ": " + to + " is not HRPT";
        if (!a)
            return to + " cannot follow " + from + ": " + from + " is not HRPT";
        return to + " is from " + SpacecraftName(*b) + ", " + from + " from " + SpacecraftName(*a);
    }
    case Verdict::OutOfOrder:
        return to + " starts before " + from;
    }
    // Reached only by a verdict outside the cases above.
    return {};
}

} // namespace

std::vector<std::string> DescribeProblems(std::span<const SegmentReport* const> reports,
                                          const Continuity& continuity) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        DescribeSegment(reports, i, lines);
        for (const Link& link : continuity.links) {
            // Only links leaving segment i are taken, so each follows its segment's own lines; a
            // link naming a segment past the span is skipped rather than read out of range.
            if (link.from != i || link.from >= reports.size() || link.to >= reports.size())
                continue;
            std::string line = DescribeLink(reports, link);
            // A continuous link gives an empty string, which is not listed.
            if (!line.empty())
                lines.push_back(std::move(line));
        }
    }
    if (continuity.orderDiffers) {
        std::string order = "order by time:";
        for (std::size_t i = 0; i < continuity.timeOrder.size(); ++i)
            order += (i == 0 ? " " : ", ") + std::to_string(continuity.timeOrder[i] + 1);
        lines.push_back(order);
    }
    return lines;
}

std::vector<std::string> DescribeProblems(std::span<const SegmentReport> reports,
                                          const Continuity& continuity) {
    // The pointers borrow `reports` for the call only; no report is copied.
    std::vector<const SegmentReport*> kept;
    kept.reserve(reports.size());
    for (const SegmentReport& report : reports)
        kept.push_back(&report);
    return DescribeProblems(std::span<const SegmentReport* const>(kept), continuity);
}

std::vector<std::string> DescribeMergeProblems(const MergePlan& plan,
                                               std::span<const std::string> paths) {
    std::vector<std::string> lines;
    const std::string spacecraft =
        plan.spacecraft ? SpacecraftName(*plan.spacecraft) : std::string("the pass");
    for (const MergeProblem& problem : plan.problems) {
        // This problem names no input: its line depends only on whether exactly one path was
        // given.
        if (problem.kind == MergeProblemKind::NoFrameInSync) {
            lines.push_back(paths.size() == 1 ? "the segment holds no frame in sync"
                                              : "no segment holds a frame in sync");
            continue;
        }
        // An input past the end of `paths` is named by its place, counted from 1.
        const std::string name = problem.input < paths.size()
                                     ? BareName(paths[problem.input])
                                     : "segment " + std::to_string(problem.input + 1);
        // at throws std::out_of_range when the plan has no count for the input.
        const MergeInputCount& count = plan.inputs.at(problem.input);
        // The first case that holds picks the line: frames of another spacecraft, then no whole
        // record, then every record out of sync, and otherwise frames that could not be placed. So
        // 30 frames of another spacecraft give that line whatever else the input holds.
        if (count.otherSpacecraft > 0)
            lines.push_back(name + " holds no frame of " + spacecraft + ": " +
                            std::to_string(count.otherSpacecraft) +
                            (count.otherSpacecraft == 1 ? " frame" : " frames") +
                            " of another spacecraft");
        else if (count.records == 0)
            lines.push_back(name + " holds no whole record");
        else if (count.outOfSync == count.records)
            lines.push_back(name + " holds no frame in sync");
        else
            lines.push_back(name + " holds no frame of " + spacecraft +
                            " that could be placed in time");
    }
    return lines;
}

} // namespace tavrel::frames
