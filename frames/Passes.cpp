/*
 * Finds a folder's segment files, gets a report for each and groups the reports into passes, one
 * spacecraft at a time. SegmentNames filters and sorts the folder's entries. FolderPassesOf takes
 * the reports the cache keeps, inspects the rest, and reads again with the next year those that
 * NextYearSegments picks, before handing all of them to GroupPasses. GroupPasses sorts the timed
 * reports by spacecraft and first time and cuts them where the spacecraft changes or the step
 * exceeds the break; ClosePass adds continuity and a problem count to each pass as it is cut.
 */
#include "frames/Passes.h"

#include "frames/CachedInspection.h"

#include "runtime/FileSystem.h"
#include "runtime/FolderReader.h"
#include "runtime/InOutError.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <sys/stat.h>

namespace tavrel::frames {
namespace {

// An empty pass is dropped, so the last call in GroupPasses adds nothing when no report was timed.
void ClosePass(FolderPasses& result, Pass& pass) {
    if (pass.segments.empty())
        return;
    pass.continuity = CheckContinuity(pass.segments);
    pass.problems = CountProblems(pass.segments, pass.continuity);
    result.passes.push_back(std::move(pass));
    // A moved-from Pass is not promised to be empty; resetting it lets the caller's empty-segments
    // test start the next pass.
    pass = {};
}

// The name must be longer than four characters, and its last four must be ".hpt" in any letter
// case: "a.HPT" passes, ".hpt" alone does not.
bool IsSegmentName(const std::string& name) {
    if (name.size() <= 4)
        return false;
    std::string ending = name.substr(name.size() - 4);
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".hpt";
}

// What the joins write: "<name>-combined-NN.hpt", and "<name>-merged-NN.hpt".
bool IsJoinedName(const std::string& name) {
    for (const std::string kind : {"-combined-", "-merged-"}) {
        // The tail is the kind, two digits and ".hpt": for "-merged-" that is 8 + 2 + 4 = 14
        // characters, so "x-merged-07.hpt" matches and "x-merged-7.hpt" does not.
        const std::size_t length = kind.size() + 2 + 4;
        if (name.size() < length)
            continue;
        const std::string tail = name.substr(name.size() - length);
        if (tail.starts_with(kind) && tail.ends_with(".hpt") &&
            std::isdigit(static_cast<unsigned char>(tail[kind.size()])) &&
            std::isdigit(static_cast<unsigned char>(tail[kind.size() + 1])))
            return true;
    }
    return false;
}

// The names of the folder's segment files (not folders), sorted; hidden names and the
// files the joins wrote are no segments.
std::vector<std::string> SegmentNames(const std::string& folder) {
    std::vector<std::string> names;
    for (FolderEntry& entry : ReadFolder(folder)) {
        if (!IsPassSegmentName(entry.Name) || entry.Kind == EntryKind::Folder)
            continue;
        // The folder does not tell where a link leads, and some file systems tell nothing.
        struct stat st {};
        // A link or unknown entry is dropped only when stat says it leads to a folder; one whose
        // stat fails is kept.
        if ((entry.Kind == EntryKind::Link || entry.Kind == EntryKind::Unknown) &&
            ::stat(JoinPath(folder, entry.Name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        names.push_back(std::move(entry.Name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool IsPassSegmentName(const std::string& name) {
    return IsSegmentName(name) && !name.starts_with('.') && !IsJoinedName(name);
}

FolderPasses GroupPasses(std::vector<SegmentReport> reports, double breakSeconds) {
    FolderPasses result;
    std::vector<SegmentReport> timed;
    for (SegmentReport& report : reports) {
        // A report without a spacecraft, a first time or a last time cannot be placed, so it goes
        // to notHrpt.
        if (report.spacecraft && report.firstTime && report.lastTime)
            timed.push_back(std::move(report));
        else
            result.notHrpt.push_back(std::move(report));
    }
    // Each spacecraft's segments on their own: two satellites received at once (two
    // antennas) give two passes that overlap in time.
    std::stable_sort(timed.begin(), timed.end(), [](const auto& a, const auto& b) {
        // Sorted by spacecraft, then by first time; equal first times keep the name order that
        // SegmentNames gave.
        return *a.spacecraft != *b.spacecraft ? *a.spacecraft < *b.spacecraft
                                              : *a.firstTime < *b.firstTime;
    });

    Pass pass;
    for (SegmentReport& report : timed) {
        if (!pass.segments.empty()) {
            // The step in seconds runs from the pass's end (the latest last time so far) to this
            // segment's first time, both in milliseconds. An end of 1000000 and a first time of
            // 1075000 give 75 s, over the default 60, so a new pass starts; an overlap gives a
            // negative step and stays in the pass.
            const double step =
                (static_cast<double>(*report.firstTime) - static_cast<double>(pass.end)) / 1000.0;
            if (*report.spacecraft != *pass.spacecraft || step > breakSeconds)
                ClosePass(result, pass);
        }
        if (pass.segments.empty()) {
            pass.spacecraft = report.spacecraft;
            pass.start = *report.firstTime;
            pass.end = pass.start;
        }
        // The end keeps the maximum, so a segment lying inside a longer one does not pull it back.
        pass.end = std::max(pass.end, *report.lastTime);
        pass.segments.push_back(std::move(report));
    }
    ClosePass(result, pass);
    // Passes come out grouped by spacecraft; this puts them in start order across spacecraft.
    std::stable_sort(result.passes.begin(), result.passes.end(),
                     [](const Pass& a, const Pass& b) { return a.start < b.start; });
    return result;
}

FolderPasses FolderPassesOf(const std::string& folder, const InspectOptions& options,
                            ReportCache* cache, double breakSeconds) {
    std::vector<SegmentReport> reports;
    std::vector<FolderPasses::Failure> unreadable;
    std::vector<std::string> paths;
    for (const std::string& name : SegmentNames(folder))
        paths.push_back(JoinPath(folder, name));
    const auto kept = KeptReports(paths, cache, options.year);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        // kept[i] is the report the cache keeps for paths[i], if it keeps one.
        if (kept[i]) {
            reports.push_back(*kept[i]);
            continue;
        }
        try {
            reports.push_back(InspectCached(path, cache, options));
        } catch (const EInOutError& error) {
            unreadable.push_back({path, error.what()});
        }
    }
    if (options.year) {
        InspectOptions next = options;
        next.year = *options.year + 1;
        std::vector<std::size_t> gone;
        for (const std::size_t i : NextYearSegments(reports, *options.year)) {
            try {
                reports[i] = InspectCached(reports[i].path, cache, next);
            } catch (const EInOutError& error) {
                unreadable.push_back({reports[i].path, error.what()});
                gone.push_back(i);
            }
        }
        // Indexes are erased from the last one collected back, so when they were collected in
        // ascending order, each one still to erase keeps its place.
        for (auto i = gone.rbegin(); i != gone.rend(); ++i)
            reports.erase(reports.begin() + static_cast<std::ptrdiff_t>(*i));
    }
    FolderPasses result = GroupPasses(std::move(reports), breakSeconds);
    result.unreadable = std::move(unreadable);
    return result;
}

} // namespace tavrel::frames
