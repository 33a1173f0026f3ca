#include "frames/Passes.h"

#include "runtime/FileSystem.h"
#include "runtime/FolderReader.h"
#include "runtime/InOutError.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <sys/stat.h>

namespace tavrel::frames {
namespace {

void ClosePass(FolderPasses& result, Pass& pass) {
    if (pass.segments.empty())
        return;
    pass.continuity = CheckContinuity(pass.segments);
    pass.problems = CountProblems(pass.segments, pass.continuity);
    result.passes.push_back(std::move(pass));
    pass = {};
}

bool IsSegmentName(const std::string& name) {
    if (name.size() <= 4)
        return false;
    std::string ending = name.substr(name.size() - 4);
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".hpt";
}

// The names of the folder's segment files (not folders), sorted.
std::vector<std::string> SegmentNames(const std::string& folder) {
    std::vector<std::string> names;
    for (FolderEntry& entry : ReadFolder(folder)) {
        if (!IsSegmentName(entry.Name))
            continue;
        struct stat st {};
        if (::stat(JoinPath(folder, entry.Name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        names.push_back(std::move(entry.Name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

FolderPasses GroupPasses(std::vector<SegmentReport> reports, double breakSeconds) {
    FolderPasses result;
    std::vector<SegmentReport> timed;
    for (SegmentReport& report : reports) {
        if (report.spacecraft && report.firstTime && report.lastTime)
            timed.push_back(std::move(report));
        else
            result.notHrpt.push_back(std::move(report));
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const auto& a, const auto& b) { return *a.firstTime < *b.firstTime; });

    Pass pass;
    for (SegmentReport& report : timed) {
        if (!pass.segments.empty()) {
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
        pass.end = std::max(pass.end, *report.lastTime);
        pass.segments.push_back(std::move(report));
    }
    ClosePass(result, pass);
    return result;
}

FolderPasses FolderPassesOf(const std::string& folder, const InspectOptions& options,
                            double breakSeconds) {
    std::vector<SegmentReport> reports;
    std::vector<FolderPasses::Failure> unreadable;
    for (const std::string& name : SegmentNames(folder)) {
        const std::string path = JoinPath(folder, name);
        try {
            reports.push_back(InspectSegment(path, options));
        } catch (const EInOutError& error) {
            unreadable.push_back({path, error.what()});
        }
    }
    FolderPasses result = GroupPasses(std::move(reports), breakSeconds);
    result.unreadable = std::move(unreadable);
    return result;
}

} // namespace tavrel::frames
