/*
 * Runs the inspect command. It inspects the named segments through the optional cache, then prints
 * the result as JSON or as text fitted to the output width, and returns exit status 3 when any
 * problem was found.
 */
#include "cli/Commands.h"

#include "cli/CommandCache.h"
#include "cli/ExitStatus.h"
#include "cli/InspectText.h"
#include "cli/Json.h"
#include "cli/ProgressLine.h"
#include "cli/StandardOutput.h"
#include "cli/TextTable.h"

#include <cstdio>

namespace tavrel::cli {

int RunInspect(const InspectOptions& options) {
    // The cache must outlive the inspection, since the inspection is handed only a raw pointer to
    // it.
    const auto cache = OpenCommandCache(options.noCache);
    Inspection inspection;
    {
        ProgressLine notes(stderr, std::nullopt);
        inspection = InspectPaths(options.segments, options.year, &notes, cache.get());
    }
    if (options.json)
        PutOut(JsonText(InspectionJson(inspection)) + '\n');
    else
        PutOut(InspectionText(inspection, OutputWidth()));
    return inspection.problems == 0 ? ExitDone : ExitProblems;
}

} // namespace tavrel::cli
