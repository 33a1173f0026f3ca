/*
 * Builds the report for a person. It renders a segment table through TextTable, falling back to a
 * text block per segment when Render gives nothing for the width. Below that come one line per
 * neighbour link, the time order when it differs from the given order, and the problems in words.
 * Missing spacecraft or times show as a dash. Continuity uses zero-based indices while the text
 * shows one-based numbers, so one is added to every index printed.
 */
#include "cli/InspectText.h"

#include "cli/TextTable.h"
#include "frames/FrameTime.h"
#include "frames/ProblemText.h"
#include "frames/Record.h"
#include "runtime/FileSystem.h"

#include <cstdio>

namespace tavrel::cli {

namespace {

constexpr const char* None = "-";

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string Spacecraft(const frames::SegmentReport& report) {
    return report.spacecraft ? frames::SpacecraftName(*report.spacecraft) : None;
}

std::string Start(const frames::SegmentReport& report) {
    return report.firstTime ? frames::FormatUtc(*report.firstTime) : None;
}

// With a first time known, the end is formatted against it by FormatEndUtc; a last time alone is
// formatted the same way Start formats its time.
std::string End(const frames::SegmentReport& report) {
    if (!report.lastTime)
        return None;
    return report.firstTime ? frames::FormatEndUtc(*report.firstTime, *report.lastTime)
                            : frames::FormatUtc(*report.lastTime);
}

std::string Problems(const frames::SegmentReport& report) {
    return std::to_string(frames::OwnProblems(report));
}

std::string Table(const Inspection& inspection, std::optional<int> width) {
    // Nine column specs, one for each of the nine cells that every row below adds.
    TextTable table({{"#", true, 0, false},
                     {"Segment", false, 0, true},
                     {"Records", true, 0, false},
                     {"Torn", true, 2, false},
                     {"Spacecraft", false, 0, false},
                     {"Start (UTC)", false, 0, false},
                     {"End", false, 3, false},
                     {"In sync", true, 1, false},
                     {"Problems", true, 0, false}});
    for (std::size_t i = 0; i < inspection.reports.size(); ++i) {
        const auto& report = inspection.reports[i];
        table.AddRow({std::to_string(i + 1), BareName(report.path), std::to_string(report.records),
                      std::to_string(report.trailingBytes), Spacecraft(report), Start(report),
                      End(report), std::to_string(report.framesInSync), Problems(report)});
    }
    // Render yields nothing when no table fits the width; only then is the block form used.
    if (auto text = table.Render(width))
        return *text;
    // Too narrow for any table: a block per segment, a field per line.
    std::string text;
    for (std::size_t i = 0; i < inspection.reports.size(); ++i) {
        const auto& report = inspection.reports[i];
        const std::string number = std::to_string(i + 1);
        text += number + "  " +
                CutToWidth(BareName(report.path), *width - 2 - DisplayWidth(number)) + '\n';
        text += "   records " + std::to_string(report.records) + ", torn " +
                std::to_string(report.trailingBytes) + '\n';
        text +=
            "   " + Spacecraft(report) + ", in sync " + std::to_string(report.framesInSync) + '\n';
        text += "   " + Start(report) + '\n';
        text += "   to " + End(report) + '\n';
        text += "   problems " + Problems(report) + '\n';
    }
    return text;
}

} // namespace

// Seconds are added only for a gap or an overlap, with one decimal: a gap with 42.46 seconds reads
// "gap of 42.5 s". Other verdicts show their name alone.
std::string LinkText(const frames::Link& link) {
    std::string text = frames::VerdictName(link.verdict);
    if (link.seconds &&
        (link.verdict == frames::Verdict::Gap || link.verdict == frames::Verdict::Overlap))
        text += " of " + Seconds(*link.seconds);
    return text;
}

std::string InspectionText(const Inspection& inspection, std::optional<int> width) {
    std::string text = Table(inspection, width);
    // A blank line separates the table from the link lines, but only when there are links.
    if (!inspection.continuity.links.empty())
        text += '\n';
    for (const auto& link : inspection.continuity.links)
        text += std::to_string(link.from + 1) + " to " + std::to_string(link.to + 1) + ": " +
                LinkText(link) + '\n';
    if (inspection.continuity.orderDiffers) {
        text += "\nOrder by time:";
        for (const auto index : inspection.continuity.timeOrder)
            text += ' ' + std::to_string(index + 1);
        text += '\n';
    }
    if (inspection.problems == 0) {
        text += "\nNo problems.\n";
        return text;
    }
    // The heading is singular for one problem ("1 problem:") and plural otherwise ("3 problems:");
    // each described problem follows, indented by two spaces.
    text += '\n' + std::to_string(inspection.problems) +
            (inspection.problems == 1 ? " problem:\n" : " problems:\n");
    for (const auto& problem : frames::DescribeProblems(inspection.reports, inspection.continuity))
        text += "  " + problem + '\n';
    return text;
}

} // namespace tavrel::cli
