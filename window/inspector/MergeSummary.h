#pragma once

#include "window/inspector/RangeSummary.h"

#include "frames/MergePlan.h"

#include <span>
#include <string>
#include <vector>

namespace tavrel::inspector {

// The segments a merge takes: the paths of every selected row, in listing order.
std::vector<std::string> MergeInputs(const std::vector<bool>& selected,
                                     const std::vector<SegmentRow>& rows);

// True when the report of a selected row shows HRPT frames: a merge has something to take.
bool SelectionHoldsHrpt(const std::vector<bool>& selected, const std::vector<SegmentRow>& rows);

// What a merge wrote and left out, from its plan's accounting, the files by their bare
// names: "Merged into pass_a-merged-02.hpt: 180 frames; 2 duplicates of 182 frames left out,
// 20 frames taken from pass_b.hpt". The frames not named as taken come from the input the
// file is named after (the one that holds the earliest frame).
std::string DescribeMerge(const std::string& output, const frames::MergePlan& plan,
                          std::span<const std::string> inputs);

} // namespace tavrel::inspector
