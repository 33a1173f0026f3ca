/*
 * Builds the join range's line and problem list from the selection flags and the rows' reports.
 * The line first gives the range's size. It stops there while any row is unread or unreadable.
 * Only when every report is in does it add spacecraft, time span and the continuity verdict.
 */
#include "window/inspector/RangeSummary.h"

#include "frames/Continuity.h"
#include "frames/FrameTime.h"
#include "frames/ProblemText.h"
#include "frames/Record.h"
#include "join/JoinPlan.h"

#include <algorithm>
#include <optional>
#include <span>
#include <stdexcept>

namespace tavrel::inspector {

namespace {

std::string Segments(int count) {
    return std::to_string(count) + (count == 1 ? " segment" : " segments");
}

} // namespace

RangeSummary SummarizeRange(const std::vector<bool>& selected,
                            const std::vector<SegmentRow>& rows) {
    RangeSummary summary;
    // A selection whose length differs from the rows counts as nothing selected, rather than
    // indexing rows by another list's positions.
    if (std::find(selected.begin(), selected.end(), true) == selected.end() ||
        selected.size() != rows.size()) {
        summary.line = "No segments selected";
        return summary;
    }
    const JoinPlan range = SelectionRange(selected);
    if (range.JoinCount < 2) {
        summary.line = "1 segment selected; Join takes 2 to 6";
        return summary;
    }
    const auto lastSelected = std::find(selected.rbegin(), selected.rend(), true);
    // With the last true flag at index 9 and FirstPosition 1, span is 10 - 1 = 9. With JoinCount 6
    // the line reads "first 6 of 9 segments".
    const auto span = static_cast<int>(selected.rend() - lastSelected) - range.FirstPosition;
    summary.line = span > range.JoinCount
                       ? "first " + std::to_string(range.JoinCount) + " of " +
                             std::to_string(span) + " segments (Join takes at most " +
                             std::to_string(MaxJoinCount) + ")"
                       : Segments(range.JoinCount);
    // The rows' own reports, shared: a report may be large, and this runs on every change.
    std::vector<const frames::SegmentReport*> reports;
    bool reading = false;
    for (int i = range.FirstPosition; i <= range.LastPosition; ++i) {
        const SegmentRow& row = rows[static_cast<std::size_t>(i)];
        // One unread row makes the whole summary wait. Unreadable rows become problems, but the
        // loop goes on so that each one is listed.
        if (!row.read)
            reading = true;
        else if (!row.report)
            summary.problems.push_back(row.name + ": " + row.error);
        else
            reports.push_back(row.report.get());
    }
    if (reading) {
        summary.line += ", reading...";
        return summary;
    }
    if (!summary.problems.empty())
        return summary;

    std::optional<int> spacecraft;
    std::optional<frames::UtcMillis> start;
    std::optional<frames::UtcMillis> end;
    for (const frames::SegmentReport* report : reports) {
        // The spacecraft comes from the first report in range order. The span runs from the
        // earliest first time to the latest last time among the reports that have them.
        if (!spacecraft)
            spacecraft = report->spacecraft;
        if (report->firstTime)
            start = start ? std::min(*start, *report->firstTime) : *report->firstTime;
        if (report->lastTime)
            end = end ? std::max(*end, *report->lastTime) : *report->lastTime;
    }
    if (spacecraft)
        summary.line += ", " + frames::SpacecraftName(*spacecraft);
    if (start && end) {
        // The date once when the run does not cross midnight.
        summary.line +=
            ", " + frames::FormatUtc(*start) + " - " + frames::FormatEndUtc(*start, *end) + " UTC";
    }
    const std::span<const frames::SegmentReport* const> shared(reports);
    const frames::Continuity continuity = frames::CheckContinuity(shared);
    // The problem list is still empty here and is replaced by the continuity check's findings.
    summary.problems = frames::DescribeProblems(shared, continuity);
    if (summary.problems.empty())
        summary.line += ", continuous";
    return summary;
}

} // namespace tavrel::inspector
