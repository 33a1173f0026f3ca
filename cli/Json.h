#pragma once

#include "cli/Inspection.h"
#include "cli/MergeSegments.h"
#include "cli/PassJob.h"
#include "frames/Passes.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::cli {

// {"segments": [...], "continuity": [...], "time_order": [...], "problems": N}
nlohmann::json InspectionJson(const Inspection& inspection);

// One pass: spacecraft, start, end, segments (paths in time order), problems; and what
// became of it when joining was asked for.
nlohmann::json PassJson(const frames::Pass& pass, const std::optional<PassOutcome>& outcome);

// {"output": {"path", "records", "spacecraft", "first_time", "last_time", "gaps"} or null
// when nothing was written, "inputs": [{"path", "records", "kept", "duplicates",
// "out_of_sync", "unplaced", "other_spacecraft", "trailing_bytes"}], "problems": N}
nlohmann::json MergeJson(const MergeOutcome& outcome);

// `object[key]` = `path`, and beside it `key`_bytes, the path's bytes in hex, when the
// path is not UTF-8: JSON text shows such a name only in part.
void PutPath(nlohmann::json& object, const std::string& key, const std::string& path);
// The same for a list of paths: `key`_bytes is a list as long, with null for each path
// that is UTF-8, and is there only when one of them is not.
void PutPaths(nlohmann::json& object, const std::string& key,
              const std::vector<std::string>& paths);

// The text of the JSON, one line. File names that are not UTF-8 keep their valid parts;
// each byte that cannot be shown becomes U+FFFD.
std::string JsonText(const nlohmann::json& value);

// True for a valid UTF-8 text (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(const std::string& text);

} // namespace tavrel::cli
