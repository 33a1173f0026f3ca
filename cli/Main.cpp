/*
 * Builds the command-line parser with six subcommands (inspect, join, merge, passes, thumbnail,
 * watch), each filling its own options struct, then runs the one that was parsed. Run parses,
 * checks the segment upper bound the parser leaves open, turns any parse error (help and version
 * included) into buffered output and a status, folds the join's two checking flags into one
 * Checking value and dispatches. main wraps Run: an Interrupted ends the process by its signal, a
 * CommandError gives its own status, and any other exception counts as an I/O error. Each status
 * main returns passes through FinishStandardOutput.
 */
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/JoinSegments.h"
#include "cli/StandardOutput.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <sstream>

namespace {

using namespace tavrel::cli;

// Help text for the join's SEGMENT only; the merge states its own range of 1 to 99.
constexpr const char* SegmentHelp = "2 to 99 segment files (.hpt), in the order they are joined";

// An unset --year leaves the optional empty, so each file's own time decides; a given one must lie
// in 1970 to 9999 inclusive or parsing fails with a usage error.
void AddYear(CLI::App& command, std::optional<int>& year) {
    command
        .add_option("--year", year,
                    "year of the earliest frame of all the files (otherwise taken from each "
                    "file's time)")
        ->check(CLI::Range(1970, 9999));
}

// Shared by inspect, join, passes and watch; merge and thumbnail take no --no-cache.
void AddNoCache(CLI::App& command, bool& noCache) {
    command.add_flag("--no-cache", noCache,
                     "read every segment, without the report cache (~/.cache/tavrel)");
}

int Run(int argc, char** argv) {
    CLI::App app{"Joins, merges and inspects HRPT segment files, for stations that run unattended.",
                 "tavrel-join"};
    app.set_version_flag("--version", std::string("tavrel-join ") + TAVREL_VERSION);
    // Exactly one subcommand must be given, which is why the last line of Run can fall through to
    // RunPasses without testing passesCommand.
    app.require_subcommand(1);
    app.footer("Exit status: 0 done, 1 usage error, 2 I/O error, 3 problems found, "
               "4 the output exists.");

    InspectOptions inspect;
    auto* inspectCommand =
        app.add_subcommand("inspect", "Report each segment and how neighbours follow each other.");
    inspectCommand->add_flag("--json", inspect.json, "one JSON object on stdout");
    AddNoCache(*inspectCommand, inspect.noCache);
    AddYear(*inspectCommand, inspect.year);
    inspectCommand->add_option("SEGMENT", inspect.segments, "segment files (.hpt)")->required();

    JoinOptions join;
    // These two are not JoinOptions fields: after parsing they are folded into join.checking.
    bool ignoreProblems = false;
    bool noCheck = false;
    auto* joinCommand = app.add_subcommand(
        "join", "Join 2 to 99 segments, in the order given, into one combined file.");
    joinCommand->add_option("-o,--output-dir", join.outputDir,
                            "folder for the combined file (default: the current folder)");
    joinCommand->add_flag("--force", join.force, "replace an existing combined file");
    auto* ignore = joinCommand->add_flag("--ignore-problems", ignoreProblems,
                                         "join even when the inspection finds problems");
    // The two flags cannot be given together, so the order of tests after parsing never has to
    // settle a conflict between them.
    joinCommand->add_flag("--no-check", noCheck, "join without inspecting the segments")
        ->excludes(ignore);
    AddNoCache(*joinCommand, join.noCache);
    AddYear(*joinCommand, join.year);
    // No upper bound here, so that the help reads "SEGMENT..."; 99 is checked after parsing.
    joinCommand->add_option("SEGMENT", join.segments, SegmentHelp)
        ->required()
        ->expected(2, CLI::detail::expected_max_vector_size);

    MergeOptions merge;
    auto* mergeCommand = app.add_subcommand(
        "merge", "Merge 1 to 99 segments of one pass by time: each frame once, in time order, "
                 "the best copy of it.");
    mergeCommand->add_option("-o,--output-dir", merge.outputDir,
                             "folder for the merged file (default: the current folder)");
    mergeCommand->add_flag("--force", merge.force, "replace an existing merged file");
    mergeCommand->add_flag("--json", merge.json, "one JSON object on stdout");
    mergeCommand->add_flag("--ignore-problems", merge.ignoreProblems,
                           "merge what belongs to the pass when a segment holds none of it");
    AddYear(*mergeCommand, merge.year);
    mergeCommand
        ->add_option("SEGMENT", merge.segments,
                     "1 to 99 segment files (.hpt) of one pass, in any order; of equal copies of "
                     "a frame the one named first is kept")
        ->required()
        ->expected(1, CLI::detail::expected_max_vector_size);

    PassesOptions passes;
    auto* passesCommand = app.add_subcommand(
        "passes", "Group a folder's segments into passes and list them; join them with --join.");
    passesCommand->add_flag("--json", passes.json, "one JSON object on stdout");
    auto* joinFlag = passesCommand->add_flag(
        "--join", passes.join, "join each pass of two or more segments without problems");
    passesCommand
        ->add_option("-o,--output-dir", passes.outputDir,
                     "folder for the combined files (default: the current folder)")
        ->needs(joinFlag);
    passesCommand->add_flag("--force", passes.force, "replace existing combined files")
        ->needs(joinFlag);
    AddNoCache(*passesCommand, passes.noCache);
    passesCommand
        ->add_flag("--merge", passes.merge,
                   "with --join: merge each pass of two or more segments by time instead")
        ->needs(joinFlag);
    AddYear(*passesCommand, passes.year);
    passesCommand->add_option("FOLDER", passes.folder, "folder of segment files")->required();

    ThumbnailOptions thumbnail;
    auto* thumbnailCommand = app.add_subcommand(
        "thumbnail", "Draw each segment's thumbnail (name.thumb.jpg) from its frames.");
    thumbnailCommand->add_flag("--force", thumbnail.force, "replace an existing thumbnail");
    // Only channels 1 to 5 pass the check; an unset channel keeps the ThumbnailOptions default.
    thumbnailCommand->add_option("--channel", thumbnail.channel, "AVHRR channel drawn (default 4)")
        ->check(CLI::Range(1, 5));
    thumbnailCommand->add_option("SEGMENT", thumbnail.segments, "segment files (.hpt)")->required();

    WatchOptions watch;
    auto* watchCommand = app.add_subcommand(
        "watch", "Watch a folder and join each pass once it has settled, until stopped.");
    watchCommand->add_option("-o,--output-dir", watch.outputDir,
                             "folder for the combined files (default: the current folder)");
    watchCommand
        ->add_option("--settle", watch.settleSeconds,
                     "seconds without a change after which a pass is settled (default 120)")
        ->check(CLI::Range(0.0, 86400.0));
    watchCommand->add_flag("--merge", watch.merge, "merge each pass by time instead of joining it");
    watchCommand->add_flag("--thumbnails", watch.thumbnails,
                           "draw each settled segment's thumbnail when it has none");
    watchCommand->add_flag("--json", watch.json, "one JSON object a line for each event");
    AddNoCache(*watchCommand, watch.noCache);
    AddYear(*watchCommand, watch.year);
    watchCommand->add_option("FOLDER", watch.folder, "folder the segments arrive in")->required();

    try {
        app.parse(argc, argv);
        // Throwing a CLI11 ArgumentMismatch routes the over-limit count into the same catch as any
        // parse error, so 100 segments get the usual usage message and ExitUsage.
        if (joinCommand->parsed() && join.segments.size() > MaxSegments)
            throw CLI::ArgumentMismatch::AtMost("SEGMENT", MaxSegments, join.segments.size());
        if (mergeCommand->parsed() && merge.segments.size() > MaxSegments)
            throw CLI::ArgumentMismatch::AtMost("SEGMENT", MaxSegments, merge.segments.size());
    } catch (const CLI::ParseError& error) {
        // Help and version go out like any report, checked.
        std::ostringstream out;
        std::ostringstream err;
        // app.exit writes the message to the two buffers and returns CLI11's status: 0 for help or
        // version, which becomes ExitDone, anything else ExitUsage. Standard output is sent
        // through PutOut rather than written directly.
        const int status = app.exit(error, out, err);
        std::fputs(err.str().c_str(), stderr);
        PutOut(out.str());
        return status == 0 ? ExitDone : ExitUsage;
    }

    // --no-check wins over --ignore-problems; with neither, join.checking keeps the JoinOptions
    // default.
    if (noCheck)
        join.checking = Checking::NoCheck;
    else if (ignoreProblems)
        join.checking = Checking::IgnoreProblems;
    if (inspectCommand->parsed())
        return RunInspect(inspect);
    if (joinCommand->parsed())
        return RunJoin(join);
    if (mergeCommand->parsed())
        return RunMerge(merge);
    if (thumbnailCommand->parsed())
        return RunThumbnail(thumbnail);
    if (watchCommand->parsed())
        return RunWatch(watch);
    // Reached only when passes was parsed, since exactly one subcommand is required.
    return RunPasses(passes);
}

} // namespace

int main(int argc, char** argv) {
    // The value kept when the Interrupted handler, the only one that sets no status, gets control
    // back.
    int status = ExitInOut;
    try {
        status = Run(argc, argv);
    } catch (const Interrupted& interrupted) {
        // Unfinished files are gone by now; end as the signal would have ended us.
        std::fflush(stdout);
        std::fprintf(stderr, "\ntavrel-join: %s\n", interrupted.what());
        EndBySignal(interrupted.Signal());
    } catch (const CommandError& error) {
        std::fprintf(stderr, "tavrel-join: %s\n", error.what());
        status = error.Status();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavrel-join: %s\n", error.what());
        status = ExitInOut;
    }
    // Every status main returns, including one set by a handler, goes through
    // FinishStandardOutput.
    return FinishStandardOutput(status);
}
