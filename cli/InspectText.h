#pragma once

#include "cli/Inspection.h"

#include <optional>
#include <string>

namespace tavrel::cli {

// The report for a person: a table of the segments fitted to `width` (one block per
// segment when even a narrow table does not fit), one line per neighbour pair, the order
// by time when it differs, then the problems in words.
std::string InspectionText(const Inspection& inspection, std::optional<int> width);

// "continuous", "gap of 42.5 s", ...
std::string LinkText(const frames::Link& link);

} // namespace tavrel::cli
