#pragma once

#include "frames/SegmentReport.h"

#include <string>

namespace tavrel::inspector {

// A segment's own problems in a few words for its row of the table: "torn record",
// "2 gaps", "time goes back", joined by ", "; "no HRPT frames" for a file with no frame in
// sync, and "none".
std::string ProblemWords(const frames::SegmentReport& report);

} // namespace tavrel::inspector
