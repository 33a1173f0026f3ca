#pragma once

#include "cli/PassJob.h"
#include "frames/Passes.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace tavrel::cli {

// What the watcher tells on standard output: one line per event, as text for people or,
// for log collectors, as one JSON object a line with an "event" key. Each line is written
// at once.
class WatchLog final {
public:
    explicit WatchLog(bool json) : json_(json) {}

    void Watching(const std::string& folder, const std::string& outputDir, double settleSeconds,
                  bool merge);
    void Seen(const frames::Pass& pass);
    void Settled(const frames::Pass& pass);
    // Joined or merged into `outcome.combined`, of `records` records.
    void Written(const frames::Pass& pass, const PassOutcome& outcome, std::int64_t records);
    // Not written, and rightly so: one segment, or the output written before.
    void LeftAlone(const frames::Pass& pass, const PassOutcome& outcome, const std::string& why);
    void Failed(const frames::Pass& pass, const PassOutcome& outcome, const std::string& error);
    void Thumbnail(const std::string& segment, const std::string& thumbnail);
    void ThumbnailFailed(const std::string& segment, const std::string& error);
    void Unreadable(const std::string& path, const std::string& error);
    // `detail`: what became of the file in hand, if one was.
    void Stopped(int signal, const std::string& detail);

private:
    void Put(const std::string& event, const std::string& text, nlohmann::json object) const;

    bool json_;
};

} // namespace tavrel::cli
