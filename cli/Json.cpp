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

json SegmentJson(const frames::SegmentReport& report) {
    json gaps = json::array();
    for (const auto& gap : report.gaps)
        gaps.push_back({{"after_record", gap.afterRecord}, {"seconds", gap.seconds}});
    return {{"path", report.path},
            {"size", report.size},
            {"records", report.records},
            {"trailing_bytes", report.trailingBytes},
            {"frames_in_sync", report.framesInSync},
            {"spacecraft", SpacecraftOrNull(report.spacecraft)},
            {"first_time", TimeOrNull(report.firstTime)},
            {"last_time", TimeOrNull(report.lastTime)},
            {"bad_time_codes", report.badTimeCodes},
            {"duplicated_frames", report.duplicatedFrames},
            {"gaps", gaps}};
}

} // namespace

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

json PassJson(const frames::Pass& pass, const std::optional<std::string>& combined) {
    json segments = json::array();
    for (const auto& report : pass.segments)
        segments.push_back(report.path);
    json object = {{"spacecraft", SpacecraftOrNull(pass.spacecraft)},
                   {"start", frames::FormatIsoUtc(pass.start)},
                   {"end", frames::FormatIsoUtc(pass.end)},
                   {"segments", segments},
                   {"problems", pass.problems}};
    if (combined)
        object["combined"] = *combined;
    return object;
}

std::string JsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace tavrel::cli
