/*
 * Builds the inspector's merge inputs and the one-line summary a finished merge shows. MergeInputs
 * and SelectionHoldsHrpt walk the selection marks and the rows side by side, stopping at the
 * shorter of the two. DescribeMerge writes the frames and gaps first, then what LeftOut totals
 * from the plan's per-input counts, then what Taken credits to inputs other than the one the first
 * run comes from. LeftOut and Taken pair plan.inputs with the given paths by index.
 */
#include "window/inspector/MergeSummary.h"

#include "runtime/FileSystem.h"

#include <cstdint>

namespace tavrel::inspector {

namespace {

// Inputs named one by one in what a merge took; more are counted.
constexpr std::size_t InputsNamed = 6;

// The singular is used only for exactly 1, so a count of 0 reads "0 frames".
std::string Count(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// No separator goes before the first part; no parts give an empty string.
std::string Listed(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Each reason is totalled over all inputs, so the line names it once rather than once per segment.
std::string LeftOut(const frames::MergePlan& plan, std::span<const std::string> inputs) {
    frames::MergeInputCount all;
    for (const frames::MergeInputCount& input : plan.inputs) {
        all.records += input.records;
        all.duplicates += input.duplicates;
        all.outOfSync += input.outOfSync;
        all.unplaced += input.unplaced;
        all.otherSpacecraft += input.otherSpacecraft;
    }
    std::vector<std::string> parts;
    if (all.duplicates > 0)
        parts.push_back(Count(all.duplicates, "duplicate", "duplicates"));
    if (all.outOfSync > 0)
        parts.push_back(std::to_string(all.outOfSync) + " out of sync");
    if (all.unplaced > 0)
        parts.push_back(std::to_string(all.unplaced) + " without a time");
    if (all.otherSpacecraft > 0)
        parts.push_back(std::to_string(all.otherSpacecraft) + " of another spacecraft");
    std::vector<std::string> clauses;
    if (!parts.empty())
        clauses.push_back(Listed(parts) + " of " + Count(all.records, "frame", "frames") +
                          " left out");
    // Torn records are named per input. The index stops at the shorter list, so a path is never
    // read past the end.
    for (std::size_t i = 0; i < plan.inputs.size() && i < inputs.size(); ++i)
        if (plan.inputs[i].trailingBytes > 0)
            clauses.push_back("the torn last record of " + BareName(inputs[i]) + " (" +
                              Count(plan.inputs[i].trailingBytes, "byte", "bytes") + ") left out");
    // For example, 2 duplicates among 182 frames give "2 duplicates of 182 frames left out".
    return clauses.empty() ? "nothing left out" : Listed(clauses);
}

// The frames taken from the inputs other than the one the file is named after.
std::string Taken(const frames::MergePlan& plan, std::span<const std::string> inputs) {
    // DescribeMerge calls this only when plan.runs is non-empty, so front() has a run to read.
    const std::size_t named = plan.runs.front().input;
    std::vector<std::string> others;
    for (std::size_t i = 0; i < plan.inputs.size() && i < inputs.size(); ++i) {
        if (i == named)
            continue;
        const std::int64_t kept = plan.inputs[i].kept;
        const std::string name = BareName(inputs[i]);
        if (kept == 0)
            others.push_back("nothing taken from " + name);
        else if (others.empty() || others.back().starts_with("nothing"))
            others.push_back(Count(kept, "frame", "frames") + " taken from " + name);
        else
            others.push_back(std::to_string(kept) + " from " + name);
    }
    // More than six clauses collapse into one total that counts only the inputs that gave frames.
    // For example, eight others, three of which gave 30 frames, read "30 frames taken from 3 other
    // segments".
    if (others.size() > InputsNamed) {
        std::int64_t taken = 0;
        std::size_t giving = 0;
        for (std::size_t i = 0; i < plan.inputs.size(); ++i)
            if (i != named && plan.inputs[i].kept > 0) {
                taken += plan.inputs[i].kept;
                ++giving;
            }
        return Count(taken, "frame", "frames") + " taken from " +
               Count(static_cast<std::int64_t>(giving), "other segment", "other segments");
    }
    return Listed(others);
}

} // namespace

std::vector<std::string> MergeInputs(const std::vector<bool>& selected,
                                     const std::vector<SegmentRow>& rows) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < selected.size() && i < rows.size(); ++i)
        if (selected[i])
            paths.push_back(rows[i].path);
    return paths;
}

bool SelectionHoldsHrpt(const std::vector<bool>& selected, const std::vector<SegmentRow>& rows) {
    for (std::size_t i = 0; i < selected.size() && i < rows.size(); ++i)
        if (selected[i] && rows[i].report && rows[i].report->IsHrpt())
            return true;
    return false;
}

std::string DescribeMerge(const std::string& output, const frames::MergePlan& plan,
                          std::span<const std::string> inputs) {
    std::string line =
        "Merged into " + BareName(output) + ": " + Count(plan.records, "frame", "frames");
    if (!plan.gaps.empty())
        line += ", " + Count(static_cast<std::int64_t>(plan.gaps.size()), "gap", "gaps");
    line += "; " + LeftOut(plan, inputs);
    // With a single input, every frame comes from the named file, so there is nothing to credit.
    if (!plan.runs.empty() && plan.inputs.size() > 1) {
        const std::string taken = Taken(plan, inputs);
        if (!taken.empty())
            line += ", " + taken;
    }
    return line;
}

} // namespace tavrel::inspector
