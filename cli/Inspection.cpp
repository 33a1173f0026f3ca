#include "cli/Inspection.h"

#include "cli/ExitStatus.h"
#include "cli/ProgressLine.h"
#include "runtime/InOutError.h"

namespace tavrel::cli {

std::string BareName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Inspection InspectAll(const std::vector<std::string>& paths, const frames::InspectOptions& options,
                      ProgressLine* notes) {
    Inspection inspection;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (notes)
            notes->Note("inspecting " + std::to_string(i + 1) + " of " +
                        std::to_string(paths.size()) + ": " + BareName(paths[i]));
        try {
            inspection.reports.push_back(frames::InspectSegment(paths[i], options));
        } catch (const EInOutError& error) {
            if (notes)
                notes->Clear();
            FailInOut(paths[i], error.what());
        }
    }
    if (notes)
        notes->Clear();
    inspection.continuity = frames::CheckContinuity(inspection.reports);
    inspection.problems = frames::CountProblems(inspection.reports, inspection.continuity);
    return inspection;
}

} // namespace tavrel::cli
