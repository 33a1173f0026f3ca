#pragma once

#include "frames/Passes.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel::frames {

struct SettleRules {
    // A pass is settled when nothing that belongs to it, or may yet belong to it, changed
    // for this long.
    std::chrono::milliseconds settle{std::chrono::seconds(120)};
    // How often a file still written whose frames cannot be placed yet is read again.
    std::chrono::milliseconds recheck{std::chrono::seconds(1)};
    double breakSeconds = DefaultPassBreakSeconds;
};

// When the passes of a folder that keeps receiving segments are settled. It has no clock
// and reads no file: it is told what changed and when, and what reading a file found, and
// says which files to read, which passes and segments settled, and when to look again.
//
// A pass is settled when every segment of it was read after its last change, none changed
// for `settle`, and no other file may yet belong to it: a file changed within `settle`
// holds the pass its frames fall into (within the break between passes of the same
// spacecraft), a file whose frames cannot be placed yet holds every pass, and a segment
// removed within `settle` holds the pass it was in. A settled pass is handed out once,
// and again only when one of its files changes or the files that make it up are others.
class PassScheduler final {
public:
    using Moment = std::chrono::steady_clock::time_point;

    explicit PassScheduler(SettleRules rules);

    // The file at `path` was written, made, moved in or changed otherwise at `when`
    // (which may lie before the present: a file found old at the start).
    void Changed(const std::string& path, Moment when);
    // The file is gone (deleted or moved out).
    void Removed(const std::string& path, Moment when);
    // What reading the file found, after every change told so far; none when it cannot
    // be read.
    void Reported(const std::string& path, std::optional<SegmentReport> report, Moment when);

    // The files to read now.
    std::vector<std::string> ToRead(Moment now) const;
    // The passes whose first segment was not seen before, in time order.
    std::vector<Pass> NewPasses();
    // The passes settled and not handed out yet, in time order; they are handed out now.
    std::vector<Pass> Settled(Moment now);
    // The HRPT segments settled since last asked, each once until it changes.
    std::vector<std::string> SettledSegments(Moment now);
    // When to look again; none while nothing waits to settle.
    std::optional<Moment> NextWake(Moment now) const;

    // The report each file was last read with (the file's frames as last seen).
    const std::optional<SegmentReport>* ReportOf(const std::string& path) const;

private:
    struct File {
        Moment changed{};
        std::optional<SegmentReport> report;
        bool fresh = false; // read after its last change
        std::optional<Moment> readAt;
        bool segmentHandedOut = false;
    };
    struct Gone {
        SegmentReport report;
        Moment removed{};
    };

    bool Quiet(Moment changed, Moment now) const;
    bool Holds(const File& file, const Pass& pass, Moment now) const;
    bool Touches(const SegmentReport& report, const Pass& pass) const;
    const std::vector<Pass>& Passes() const;
    void Forget(const std::string& path);

    SettleRules rules_;
    std::map<std::string, File> files_;
    std::vector<Gone> gone_;
    std::set<std::vector<std::string>> handedOut_; // the segments of each pass handed out
    std::set<std::string> seenFirsts_;
    mutable std::optional<std::vector<Pass>> passes_; // grouped anew after a report changes
};

} // namespace tavrel::frames
