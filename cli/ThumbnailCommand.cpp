/*
 * Draws a thumbnail for each segment given and returns the worst status met. Each result is
 * printed as one line on standard output, and problems go to standard error. The interrupt guard
 * is checked before each segment and once after the last. An interrupt reports that the thumbnails
 * written so far are kept, then ends through EndBySignal.
 */
#include "cli/Commands.h"

#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/WorstStatus.h"
#include "frames/Thumbnail.h"

#include <cstdio>
#include <iostream>

namespace tavrel::cli {

int RunThumbnail(const ThumbnailOptions& options) {
    int status = ExitDone;
    const frames::ThumbnailOptions drawing{options.channel, options.force};
    // Ctrl+C ends the command between two thumbnails; each is written whole or not at all.
    const InterruptGuard interrupts;
    try {
        for (const std::string& segment : options.segments) {
            interrupts.Check();
            const frames::ThumbnailResult result = frames::DrawThumbnail(segment, drawing);
            switch (result.outcome) {
            case frames::ThumbnailOutcome::Written:
                std::cout << "written " << result.path << '\n';
                break;
            case frames::ThumbnailOutcome::Kept:
                std::cout << "kept " << result.path << " (exists; --force replaces it)\n";
                break;
            case frames::ThumbnailOutcome::NotHrpt:
                // Flushing first keeps standard output and standard error in order when both go to
                // the same place.
                std::cout.flush();
                std::fprintf(stderr, "tavrel-join: %s: not HRPT (no frame in sync); no thumbnail\n",
                             segment.c_str());
                // The loop continues with the next segment; the status only records the problem.
                status = Worse(status, ExitProblems);
                break;
            case frames::ThumbnailOutcome::Failed:
                std::cout.flush();
                std::fprintf(stderr, "tavrel-join: %s\n",
                             InOutText(result.path, result.error).c_str());
                status = Worse(status, ExitInOut);
                break;
            }
        }
        // Catches a signal that came during the last thumbnail.
        interrupts.Check();
    } catch (const Interrupted& interrupted) {
        std::cout.flush();
        std::fputs("\ntavrel-join: interrupted; the thumbnails written so far are kept\n", stderr);
        EndBySignal(interrupted.Signal());
    }
    std::cout.flush();
    return status;
}

} // namespace tavrel::cli
