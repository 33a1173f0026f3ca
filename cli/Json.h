#pragma once

#include "cli/Inspection.h"
#include "frames/Passes.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::cli {

// {"segments": [...], "continuity": [...], "time_order": [...], "problems": N}
nlohmann::json InspectionJson(const Inspection& inspection);

// One pass: spacecraft, start, end, segments (paths in time order), problems; and the
// combined file when the pass was joined.
nlohmann::json PassJson(const frames::Pass& pass, const std::optional<std::string>& combined);

// The text of the JSON, one line. File names that are not UTF-8 keep their valid parts;
// each byte that cannot be shown becomes U+FFFD.
std::string JsonText(const nlohmann::json& value);

} // namespace tavrel::cli
