/*
 * Inspects a list of segments in order, either through InputFiles that are already open or by
 * path. Both routes go through one shared loop. That loop checks for signals between files, shows
 * progress notes, and turns an I/O error into exit status 2 naming the file. It then computes
 * continuity and a problem count. When a year is given, the segments that NextYearSegments picks
 * are inspected a second time with the following year, and their reports are replaced.
 */
#include "cli/Inspection.h"

#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/ProgressLine.h"
#include "frames/CachedInspection.h"
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <functional>

namespace tavrel::cli {

namespace {

constexpr const char* NothingWritten = "interrupted; nothing was written";

// Inspects `count` files with `inspect(index, year)`, then again, with the year after,
// those that the given year puts after New Year from the earliest frame.
Inspection
InspectEach(const std::vector<std::string>& paths, std::optional<int> year, ProgressLine* notes,
            const InterruptGuard* guard,
            const std::function<frames::SegmentReport(std::size_t, std::optional<int>)>& inspect) {
    Inspection inspection;
    // Checking the guard before each file lets a signal stop the work only between files.
    const auto one = [&](std::size_t i, std::optional<int> itsYear) {
        if (guard)
            guard->Check(NothingWritten);
        if (notes)
            notes->Note("inspecting " + std::to_string(i + 1) + " of " +
                        std::to_string(paths.size()) + ": " + BareName(paths[i]));
        try {
            return inspect(i, itsYear);
        } catch (const EInOutError& error) {
            // The progress line is cleared before the error is thrown, so the error text is not
            // printed over it.
            if (notes)
                notes->Clear();
            FailInOut(paths[i], error.what());
        }
    };
    for (std::size_t i = 0; i < paths.size(); ++i)
        inspection.reports.push_back(one(i, year));
    // Only the reports NextYearSegments returns are redone: with year 2023, each picked segment is
    // read again with 2024 in place of its first report.
    if (year)
        for (const std::size_t i : frames::NextYearSegments(inspection.reports, *year))
            inspection.reports[i] = one(i, *year + 1);
    if (notes)
        notes->Clear();
    // A signal that came during the last file is noticed here, before the continuity work.
    if (guard)
        guard->Check(NothingWritten);
    // Continuity comes first because CountProblems takes it as input.
    inspection.continuity = frames::CheckContinuity(inspection.reports);
    inspection.problems = frames::CountProblems(inspection.reports, inspection.continuity);
    return inspection;
}

} // namespace

Inspection InspectFiles(std::span<InputFile> inputs, std::optional<int> year, ProgressLine* notes,
                        const InterruptGuard* guard, frames::ReportCache* cache) {
    std::vector<std::string> paths;
    for (const InputFile& input : inputs)
        paths.push_back(input.Path());
    // Paths are gathered first so the shared loop can name files; each inspection then reads
    // through the input's own descriptor and modification time.
    return InspectEach(paths, year, notes, guard, [&](std::size_t i, std::optional<int> itsYear) {
        InputFile& input = inputs[i];
        return frames::InspectCached(input.File(), input.ModifiedMillis(), input.Path(), cache,
                                     {.year = itsYear});
    });
}

Inspection InspectPaths(const std::vector<std::string>& paths, std::optional<int> year,
                        ProgressLine* notes, frames::ReportCache* cache) {
    return InspectEach(paths, year, notes, nullptr, [&](std::size_t i, std::optional<int> itsYear) {
        return frames::InspectCached(paths[i], cache, {.year = itsYear});
    });
}

} // namespace tavrel::cli
