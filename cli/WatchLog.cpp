/*
 * Turns the watcher's events into lines on standard output through Put. Each public method builds
 * a JSON object of the event's fields and a sentence for people, and Put writes one or the other
 * by the mode fixed at construction. Pass events share PassText for the sentence and PassJson for
 * the fields, then add their own key (records, reason, error) on top. No member changes after
 * construction, so the methods may be called in any order.
 */
#include "cli/WatchLog.h"

#include "cli/ExitStatus.h"
#include "cli/Json.h"
#include "cli/StandardOutput.h"
#include "frames/FrameTime.h"
#include "frames/Record.h"
#include "runtime/FileSystem.h"

#include <csignal>
#include <cstdio>

namespace tavrel::cli {

namespace {

// "NOAA-19 pass 2026-12-11 14:02:11 to 14:11:10 (pass_01.hpt, 3 segments)"
std::string PassText(const frames::Pass& pass) {
    // The count picks singular or plural. The file named is that of the first segment, so the pass
    // needs at least one, and a pass with no known spacecraft shows as "-".
    const std::size_t count = pass.segments.size();
    return (pass.spacecraft ? frames::SpacecraftName(*pass.spacecraft) : std::string("-")) +
           " pass " + frames::FormatUtc(pass.start) + " to " +
           frames::FormatEndUtc(pass.start, pass.end) + " (" +
           BareName(pass.segments.front().path) + ", " + std::to_string(count) +
           (count == 1 ? " segment)" : " segments)");
}

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        // Any other number is shown as it is, for example 10 gives "signal 10".
        return "signal " + std::to_string(signal);
    }
}

} // namespace

void WatchLog::Put(const std::string& event, const std::string& text, nlohmann::json object) const {
    if (json_) {
        nlohmann::json line = {{"event", event}};
        // update adds every key of object beside "event" and replaces one of the same name; the
        // text mode never looks at object.
        line.update(object);
        PutOut(JsonText(line) + '\n');
    } else {
        PutOut(event + ": " + text + '\n');
    }
}

void WatchLog::Watching(const std::string& folder, const std::string& outputDir,
                        double settleSeconds, bool merge) {
    nlohmann::json object = {{"settle_seconds", settleSeconds}, {"merge", merge}};
    PutPath(object, "folder", folder);
    PutPath(object, "output_dir", outputDir);
    char settle[32];
    // %g drops needless digits: 30 prints "30" and 2.5 prints "2.5".
    std::snprintf(settle, sizeof settle, "%g", settleSeconds);
    Put("watching",
        folder + ", passes " + (merge ? "merged" : "joined") + " into " + outputDir + " " + settle +
            " s after their last change",
        object);
}

void WatchLog::Seen(const frames::Pass& pass) {
    Put("seen", PassText(pass), PassJson(pass, std::nullopt));
}

void WatchLog::Settled(const frames::Pass& pass) {
    Put("settled", PassText(pass), PassJson(pass, std::nullopt));
}

void WatchLog::Written(const frames::Pass& pass, const PassOutcome& outcome, std::int64_t records) {
    nlohmann::json object = PassJson(pass, outcome);
    object["records"] = records;
    // The event name is the outcome's own word rather than a fixed one, and combined is read
    // unchecked, so it must hold a value.
    Put(outcome.outcome,
        PassText(pass) + ": " + *outcome.combined + ", " + std::to_string(records) +
            (records == 1 ? " record" : " records"),
        object);
}

void WatchLog::LeftAlone(const frames::Pass& pass, const PassOutcome& outcome,
                         const std::string& why) {
    nlohmann::json object = PassJson(pass, outcome);
    object["reason"] = why;
    Put("left alone", PassText(pass) + ": " + why, object);
}

void WatchLog::Failed(const frames::Pass& pass, const PassOutcome& outcome,
                      const std::string& error) {
    nlohmann::json object = PassJson(pass, outcome);
    object["error"] = error;
    Put("failed", PassText(pass) + ": " + error, object);
}

void WatchLog::Thumbnail(const std::string& segment, const std::string& thumbnail) {
    nlohmann::json object;
    PutPath(object, "path", segment);
    PutPath(object, "thumbnail", thumbnail);
    Put("thumbnail", thumbnail, object);
}

void WatchLog::ThumbnailFailed(const std::string& segment, const std::string& error) {
    nlohmann::json object = {{"error", error}};
    PutPath(object, "path", segment);
    Put("thumbnail failed", InOutText(segment, error), object);
}

void WatchLog::Unreadable(const std::string& path, const std::string& error) {
    nlohmann::json object = {{"error", error}};
    PutPath(object, "path", path);
    Put("unreadable", InOutText(path, error), object);
}

void WatchLog::Stopped(int signal, const std::string& detail) {
    nlohmann::json object = {{"signal", SignalName(signal)}};
    // An empty detail leaves out both the key and the "; ..." tail, so Stopped(SIGTERM, "") prints
    // "stopped: by SIGTERM".
    if (!detail.empty())
        object["detail"] = detail;
    Put("stopped", "by " + SignalName(signal) + (detail.empty() ? "" : "; " + detail), object);
}

} // namespace tavrel::cli
