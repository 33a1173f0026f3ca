#pragma once

#include "frames/SegmentReport.h"

#include <memory>
#include <string>
#include <vector>

namespace tavrel::inspector {

// One entry of the listing as the inspector knows it.
struct SegmentRow {
    std::string name; // bare name, as listed
    std::string path;
    std::shared_ptr<const frames::SegmentReport> report;
    std::string error; // why the file could not be read
    bool read = false; // a report or an error came for this version of the listing
};

// The join range in words: a line, and each problem of the range.
struct RangeSummary {
    std::string line;
    std::vector<std::string> problems;
};

// The run Join would take now (first to last selected entry, cut to six, which the line
// then says) described from the reports of the listing's rows, which are in listing order.
RangeSummary SummarizeRange(const std::vector<bool>& selected, const std::vector<SegmentRow>& rows);

} // namespace tavrel::inspector
