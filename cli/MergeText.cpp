/*
 * Renders a MergeOutcome for a person: a per-input table, or a block per input when no table fits,
 * followed by the written file's summary or "Nothing written.".
 */
#include "cli/MergeText.h"

#include "cli/TextTable.h"
#include "frames/FrameTime.h"
#include "frames/Record.h"
#include "runtime/FileSystem.h"

#include <cstdio>

namespace tavrel::cli {

namespace {

// For example, Count(1, "gap", "gaps") gives "1 gap" and Count(0, ...) gives "0 gaps".
std::string Count(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One decimal, so 12 seconds reads "12.0 s".
std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string Table(const MergeOutcome& outcome, std::optional<int> width) {
    TextTable table({{"#", true, 0, false},
                     {"Segment", false, 0, true},
                     {"Records", true, 0, false},
                     {"Kept", true, 0, false},
                     {"Duplicates", true, 0, false},
                     {"Out of sync", true, 4, false},
                     {"Unplaced", true, 3, false},
                     {"Other spacecraft", true, 2, false},
                     {"Torn", true, 1, false}});
    // The plan's per-input counts are paired by index with outcome.inputs; .at throws if the path
    // list is shorter.
    const auto& inputs = outcome.plan.inputs;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto& c = inputs[i];
        table.AddRow({std::to_string(i + 1), BareName(outcome.inputs.at(i)),
                      std::to_string(c.records), std::to_string(c.kept),
                      std::to_string(c.duplicates), std::to_string(c.outOfSync),
                      std::to_string(c.unplaced), std::to_string(c.otherSpacecraft),
                      std::to_string(c.trailingBytes)});
    }
    // Render gives nothing when the width cannot hold even a narrow table; the blocks below then
    // stand in.
    if (auto text = table.Render(width))
        return *text;
    // Too narrow for any table: a block per input.
    std::string text;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto& c = inputs[i];
        const std::string number = std::to_string(i + 1);
        text += number + "  " +
                CutToWidth(BareName(outcome.inputs.at(i)), *width - 2 - DisplayWidth(number)) +
                '\n';
        text +=
            "   records " + std::to_string(c.records) + ", kept " + std::to_string(c.kept) + '\n';
        text += "   duplicates " + std::to_string(c.duplicates) + '\n';
        text += "   out of sync " + std::to_string(c.outOfSync) + '\n';
        text += "   unplaced " + std::to_string(c.unplaced) + '\n';
        text += "   other spacecraft " + std::to_string(c.otherSpacecraft) + '\n';
        // "torn" is the input's trailing bytes, matching the table's last column.
        text += "   torn " + std::to_string(c.trailingBytes) + '\n';
    }
    return text;
}

std::string Output(const MergeOutcome& outcome) {
    const frames::MergePlan& plan = outcome.plan;
    // Called only when an output path is set, so dereferencing it holds.
    std::string text = "\nMerged into " + *outcome.output + '\n';
    text += "  " + Count(plan.records, "record", "records");
    if (plan.spacecraft)
        text += ", " + frames::SpacecraftName(*plan.spacecraft);
    // The time span is shown only when both ends are known.
    if (plan.firstTime && plan.lastTime)
        text += ", " + frames::FormatUtc(*plan.firstTime) + " to " +
                frames::FormatEndUtc(*plan.firstTime, *plan.lastTime);
    text += '\n';
    if (plan.gaps.empty())
        return text + "  no gaps\n";
    text += "  " + Count(static_cast<std::int64_t>(plan.gaps.size()), "gap", "gaps") + ":\n";
    // Records counted from 1, as people count them.
    for (const frames::FrameGap& gap : plan.gaps)
        text += "    " + Seconds(gap.seconds) + " of frames missing after record " +
                std::to_string(gap.afterRecord + 1) + '\n';
    return text;
}

} // namespace

std::string MergeText(const MergeOutcome& outcome, std::optional<int> width) {
    std::string text = Table(outcome, width);
    if (outcome.output)
        text += Output(outcome);
    else
        text += "\nNothing written.\n";
    return text;
}

} // namespace tavrel::cli
