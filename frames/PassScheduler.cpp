/*
 * Tracks watched files by path with their last change, report and read time, and decides which to
 * read and which passes and HRPT segments to hand out. Removed keeps a placed report in gone_ for
 * one settle period, so its pass still waits. Passes are regrouped only after a report or a
 * removal resets the cache. handedOut_ holds the segment paths of passes given out until one of
 * them changes.
 */
#include "frames/PassScheduler.h"

#include <algorithm>

namespace tavrel::frames {

namespace {

// Frames that say which pass the file belongs to.
bool Placed(const std::optional<SegmentReport>& report) {
    // The fields Touches dereferences must all be present.
    return report && report->spacecraft && report->firstTime && report->lastTime;
}

std::vector<std::string> SegmentsOf(const Pass& pass) {
    std::vector<std::string> paths;
    for (const SegmentReport& segment : pass.segments)
        paths.push_back(segment.path);
    return paths;
}

} // namespace

PassScheduler::PassScheduler(SettleRules rules) : rules_(rules) {}

void PassScheduler::Changed(const std::string& path, Moment when) {
    const auto [found, isNew] = files_.try_emplace(path);
    File& file = found->second;
    // The change time only moves forward, so a late notice with an earlier moment does not shorten
    // the wait.
    file.changed = isNew ? when : std::max(file.changed, when);
    file.fresh = false;
    file.segmentHandedOut = false;
    // The old report stays and still groups into passes, while forgetting lets any pass holding
    // this path go out again once settled.
    Forget(path);
}

void PassScheduler::Removed(const std::string& path, Moment when) {
    const auto found = files_.find(path);
    if (found == files_.end())
        return;
    if (Placed(found->second.report))
        gone_.push_back({*found->second.report, when});
    files_.erase(found);
    Forget(path);
    passes_.reset();
}

void PassScheduler::Reported(const std::string& path, std::optional<SegmentReport> report,
                             Moment when) {
    const auto found = files_.find(path);
    if (found == files_.end())
        return; // removed since it was read
    found->second.report = std::move(report);
    found->second.fresh = true;
    found->second.readAt = when;
    passes_.reset();
}

bool PassScheduler::Quiet(Moment changed, Moment now) const {
    return now - changed >= rules_.settle;
}

bool PassScheduler::Touches(const SegmentReport& report, const Pass& pass) const {
    // The margin widens the pass at both ends: with breakSeconds 30, a report ending 20 s before
    // the pass starts still touches it.
    const auto margin = static_cast<UtcMillis>(rules_.breakSeconds * 1000);
    return report.spacecraft == pass.spacecraft && *report.firstTime <= pass.end + margin &&
           *report.lastTime >= pass.start - margin;
}

bool PassScheduler::Holds(const File& file, const Pass& pass, Moment now) const {
    // A file read and quiet since its last change holds no pass.
    if (file.fresh && Quiet(file.changed, now))
        return false;
    // Frames not seen yet could belong anywhere.
    if (!Placed(file.report))
        return true;
    return Touches(*file.report, pass);
}

const std::vector<Pass>& PassScheduler::Passes() const {
    if (!passes_) {
        std::vector<SegmentReport> placed;
        for (const auto& [path, file] : files_)
            if (Placed(file.report))
                placed.push_back(*file.report);
        passes_ = GroupPasses(std::move(placed), rules_.breakSeconds).passes;
    }
    return *passes_;
}

void PassScheduler::Forget(const std::string& path) {
    std::erase_if(handedOut_, [&](const std::vector<std::string>& segments) {
        return std::find(segments.begin(), segments.end(), path) != segments.end();
    });
}

std::vector<std::string> PassScheduler::ToRead(Moment now) const {
    std::vector<std::string> paths;
    for (const auto& [path, file] : files_) {
        if (file.fresh)
            continue;
        // A file is due once quiet. Before that, one without a placed report is read at once if
        // never read, then every recheck.
        const bool due =
            Quiet(file.changed, now) ||
            (!Placed(file.report) && (!file.readAt || now - *file.readAt >= rules_.recheck));
        if (due)
            paths.push_back(path);
    }
    return paths;
}

std::vector<Pass> PassScheduler::NewPasses() {
    std::vector<Pass> found;
    // A pass is new only when no earlier pass began with its first segment's path, so a pass
    // growing at its end is not new again.
    for (const Pass& pass : Passes())
        if (seenFirsts_.insert(pass.segments.front().path).second)
            found.push_back(pass);
    return found;
}

std::vector<Pass> PassScheduler::Settled(Moment now) {
    // A removed file stops holding passes one settle period after its removal.
    std::erase_if(gone_, [&](const Gone& gone) { return Quiet(gone.removed, now); });
    std::vector<const File*> unsettled;
    for (const auto& [path, file] : files_)
        if (!file.fresh || !Quiet(file.changed, now))
            unsettled.push_back(&file);

    std::vector<Pass> settled;
    for (const Pass& pass : Passes()) {
        std::vector<std::string> segments = SegmentsOf(pass);
        // A segment set already given out is skipped, while a pass that gains or loses a segment
        // is a new set.
        if (handedOut_.contains(segments))
            continue;
        const bool held = std::any_of(unsettled.begin(), unsettled.end(),
                                      [&](const File* file) { return Holds(*file, pass, now); }) ||
                          std::any_of(gone_.begin(), gone_.end(),
                                      [&](const Gone& gone) { return Touches(gone.report, pass); });
        if (held)
            continue;
        handedOut_.insert(std::move(segments));
        settled.push_back(pass);
    }
    return settled;
}

std::vector<std::string> PassScheduler::SettledSegments(Moment now) {
    std::vector<std::string> paths;
    for (auto& [path, file] : files_) {
        // Each quiet, read HRPT file is handed out once, until Changed clears the flag.
        if (file.segmentHandedOut || !file.fresh || !Quiet(file.changed, now) || !file.report ||
            !file.report->IsHrpt())
            continue;
        file.segmentHandedOut = true;
        paths.push_back(path);
    }
    return paths;
}

std::optional<PassScheduler::Moment> PassScheduler::NextWake(Moment now) const {
    std::optional<Moment> wake;
    const auto at = [&](Moment moment) { wake = wake ? std::min(*wake, moment) : moment; };
    for (const auto& [path, file] : files_) {
        // Not yet quiet: wake when it will be, and for an unread file without a placed report,
        // also at its recheck, or now if never read.
        if (!Quiet(file.changed, now)) {
            at(file.changed + rules_.settle);
            if (!file.fresh && !Placed(file.report))
                at(file.readAt ? *file.readAt + rules_.recheck : now);
        } else if (!file.fresh) {
            at(now);
        }
    }
    for (const Gone& gone : gone_)
        if (!Quiet(gone.removed, now))
            at(gone.removed + rules_.settle);
    // Empty when every file is read and quiet and no removal is still settling.
    return wake;
}

const std::optional<SegmentReport>* PassScheduler::ReportOf(const std::string& path) const {
    const auto found = files_.find(path);
    return found == files_.end() ? nullptr : &found->second.report;
}

} // namespace tavrel::frames
