/*
 * Turns inspection, pass and merge results into nlohmann::json values, and those values into text.
 * Absent times and spacecraft become null. A path is stored as a string, and when it is not valid
 * UTF-8 also as lowercase hex bytes under the key with "_bytes" appended. JsonText dumps compactly
 * and replaces invalid UTF-8 rather than throwing.
 */
#include "cli/Json.h"

#include "frames/FrameTime.h"
#include "frames/Record.h"

namespace tavrel::cli {

namespace {

using nlohmann::json;

json TimeOrNull(const std::optional<frames::UtcMillis>& time) {
    return time ? json(frames::FormatIsoUtc(*time)) : json(nullptr);
}

json SpacecraftOrNull(const std::optional<int>& address) {
    return address ? json(frames::SpacecraftName(*address)) : json(nullptr);
}

// Two lowercase hex digits per byte, high nibble first: the byte 233 gives Digits[14] and
// Digits[9], "e9".
std::string Hex(const std::string& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text;
}

json SegmentJson(const frames::SegmentReport& report) {
    json gaps = json::array();
    for (const auto& gap : report.gaps)
        gaps.push_back({{"after_record", gap.afterRecord}, {"seconds", gap.seconds}});
    json object = {{"size", report.size},
                   {"records", report.records},
                   {"trailing_bytes", report.trailingBytes},
                   {"frames_in_sync", report.framesInSync},
                   {"spacecraft", SpacecraftOrNull(report.spacecraft)},
                   {"first_time", TimeOrNull(report.firstTime)},
                   {"last_time", TimeOrNull(report.lastTime)},
                   {"bad_time_codes", report.badTimeCodes},
                   {"duplicated_frames", report.duplicatedFrames},
                   {"backward_jumps", report.backwardJumps},
                   {"gaps", gaps}};
    PutPath(object, "path", report.path);
    return object;
}

} // namespace

// Checks the text byte by byte for well-formed UTF-8. It rejects bad lead bytes, truncated or
// broken sequences, overlong forms, surrogates, and values above U+10FFFF. ASCII bytes are skipped
// one at a time.
bool IsUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Leads 0xC0 and 0xC1 fall to the else branch because any two-byte form they start is
        // overlong; leads above 0xF4 are rejected the same way.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is rejected.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Every continuation byte must have the form 10xxxxxx.
            if ((next & 0xC0) != 0x80)
                return false;
            value = value << 6 | (next & 0x3Fu);
        }
        // The lead ranges already rule out overlong two-byte forms, so only three- and four-byte
        // lengths are checked here. F4 90 80 80 builds 0x110000 and is rejected as above U+10FFFF.
        const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
        if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// The plain key always holds the raw path; for a path that is not UTF-8, JsonText's replace
// handler alters that string, and the "_bytes" key keeps the exact bytes.
void PutPath(json& object, const std::string& key, const std::string& path) {
    object[key] = path;
    if (!IsUtf8(path))
        object[key + "_bytes"] = Hex(path);
}

// The "_bytes" array runs parallel to the paths, with null for each path that is valid UTF-8. It
// is added only when at least one path is not.
void PutPaths(json& object, const std::string& key, const std::vector<std::string>& paths) {
    object[key] = paths;
    json bytes = json::array();
    bool any = false;
    for (const auto& path : paths) {
        const bool utf8 = IsUtf8(path);
        bytes.push_back(utf8 ? json(nullptr) : json(Hex(path)));
        any = any || !utf8;
    }
    if (any)
        object[key + "_bytes"] = bytes;
}

json InspectionJson(const Inspection& inspection) {
    json segments = json::array();
    for (const auto& report : inspection.reports)
        segments.push_back(SegmentJson(report));
    json continuity = json::array();
    for (const auto& link : inspection.continuity.links)
        continuity.push_back({{"from", link.from},
                              {"to", link.to},
                              {"verdict", frames::VerdictName(link.verdict)},
                              {"seconds", link.seconds ? json(*link.seconds) : json(nullptr)}});
    return {{"segments", segments},
            {"continuity", continuity},
            {"time_order", inspection.continuity.timeOrder},
            {"problems", inspection.problems}};
}

json PassJson(const frames::Pass& pass, const std::optional<PassOutcome>& outcome) {
    std::vector<std::string> segments;
    for (const auto& report : pass.segments)
        segments.push_back(report.path);
    json object = {{"spacecraft", SpacecraftOrNull(pass.spacecraft)},
                   {"start", frames::FormatIsoUtc(pass.start)},
                   {"end", frames::FormatIsoUtc(pass.end)},
                   {"problems", pass.problems}};
    PutPaths(object, "segments", segments);
    if (outcome) {
        object["outcome"] = outcome->outcome;
        if (outcome->combined)
            PutPath(object, "combined", *outcome->combined);
        if (outcome->error)
            object["error"] = *outcome->error;
    }
    return object;
}

json MergeJson(const MergeOutcome& outcome) {
    const frames::MergePlan& plan = outcome.plan;
    json inputs = json::array();
    for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
        const frames::MergeInputCount& c = plan.inputs[i];
        json input = {{"records", c.records},
                      {"kept", c.kept},
                      {"duplicates", c.duplicates},
                      {"out_of_sync", c.outOfSync},
                      {"unplaced", c.unplaced},
                      {"other_spacecraft", c.otherSpacecraft},
                      {"trailing_bytes", c.trailingBytes}};
        // Names are matched to the plan's counts by index; at() throws if the outcome has fewer
        // paths than the plan has inputs.
        PutPath(input, "path", outcome.inputs.at(i));
        inputs.push_back(input);
    }
    // Output stays JSON null when the outcome has no output path.
    json output = nullptr;
    if (outcome.output) {
        json gaps = json::array();
        for (const auto& gap : plan.gaps)
            gaps.push_back({{"after_record", gap.afterRecord}, {"seconds", gap.seconds}});
        output = {{"records", plan.records},
                  {"spacecraft", SpacecraftOrNull(plan.spacecraft)},
                  {"first_time", TimeOrNull(plan.firstTime)},
                  {"last_time", TimeOrNull(plan.lastTime)},
                  {"gaps", gaps}};
        PutPath(output, "path", *outcome.output);
    }
    // Problems are given as a count, the number of entries in the plan's problem list.
    return {{"output", output}, {"inputs", inputs}, {"problems", plan.problems.size()}};
}

// The dump is compact (no indent), keeps non-ASCII characters as they are, and replaces invalid
// UTF-8 with U+FFFD instead of throwing.
std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace tavrel::cli
