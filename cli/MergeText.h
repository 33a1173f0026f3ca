#pragma once

#include "cli/MergeSegments.h"

#include <optional>
#include <string>

namespace tavrel::cli {

// The report of a merge for a person: a table with a line per input (records, kept,
// duplicates, out of sync, unplaced, other spacecraft, torn bytes) fitted to `width` (a
// block per input when not even a narrow table fits), then the file written: its path,
// records, spacecraft, first and last time (UTC) and gaps. The problems are said on
// standard error, as a join says them.
std::string MergeText(const MergeOutcome& outcome, std::optional<int> width);

} // namespace tavrel::cli
