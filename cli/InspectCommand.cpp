#include "cli/Commands.h"

#include "cli/ExitStatus.h"
#include "cli/InspectText.h"
#include "cli/Json.h"
#include "cli/ProgressLine.h"
#include "cli/TextTable.h"

#include <cstdio>
#include <iostream>

namespace tavrel::cli {

int RunInspect(const InspectOptions& options) {
    Inspection inspection;
    {
        ProgressLine notes(stderr, std::nullopt);
        inspection = InspectPaths(options.segments, options.year, &notes);
    }
    if (options.json)
        std::cout << JsonText(InspectionJson(inspection)) << '\n';
    else
        std::cout << InspectionText(inspection, OutputWidth());
    return inspection.problems == 0 ? ExitDone : ExitProblems;
}

} // namespace tavrel::cli
