/*
 * Lists the passes of a folder and, with --join, joins or merges each one, building the text
 * report and the JSON report side by side and printing only the one asked for. The status is the
 * worst of every pass's problems, every write's failure and every unreadable file. An
 * InterruptGuard exists only with --join; once a signal is seen, each remaining pass is marked
 * interrupted without being written, the full report is still printed, and the Interrupted is
 * thrown last.
 */
#include "cli/Commands.h"

#include "cli/CommandCache.h"
#include "cli/ExitStatus.h"
#include "cli/Interrupt.h"
#include "cli/Json.h"
#include "cli/PassJob.h"
#include "cli/StandardOutput.h"
#include "cli/WorstStatus.h"
#include "frames/Passes.h"
#include "frames/ProblemText.h"
#include "frames/Record.h"
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <cstdio>

namespace tavrel::cli {

namespace {

std::string Plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// For example: "Pass 2  <spacecraft>  <start> to <end>  3 segments  no problems", with "-" when
// the spacecraft is unknown.
std::string PassLine(std::size_t number, const frames::Pass& pass) {
    return "Pass " + std::to_string(number) + "  " +
           (pass.spacecraft ? frames::SpacecraftName(*pass.spacecraft) : "-") + "  " +
           frames::FormatUtc(pass.start) + " to " + frames::FormatEndUtc(pass.start, pass.end) +
           "  " + Plural(pass.segments.size(), "segment", "segments") + "  " +
           (pass.problems == 0
                ? std::string("no problems")
                : Plural(static_cast<std::size_t>(pass.problems), "problem", "problems"));
}

} // namespace

int RunPasses(const PassesOptions& options) {
    // With --no-cache the pointer is empty, and cache.get() passes a null cache on, so every file
    // is read.
    const auto cache = OpenCommandCache(options.noCache);
    frames::FolderPasses found;
    try {
        found = frames::FolderPassesOf(options.folder, {.year = options.year}, cache.get());
    } catch (const EInOutError& error) {
        // Failing to list the folder ends the command before anything is printed.
        FailInOut(options.folder, error.what());
    }
    // Joins stop at a signal, after the one in hand: a file half joined is given up, one
    // complete is kept, and the rest are left for the next run.
    std::optional<InterruptGuard> guard;
    // Without --join no guard exists and no signal is caught, so the listing is never marked
    // interrupted.
    if (options.join)
        guard.emplace();
    // Holds the first signal seen; later passes are marked from it without being tried.
    std::optional<Interrupted> interrupted;
    const PassJobOptions jobOptions{.outputDir = options.outputDir,
                                    .force = options.force,
                                    .year = options.year,
                                    .merge = options.merge,
                                    .cache = cache.get()};

    int status = ExitDone;
    nlohmann::json passes = nlohmann::json::array();
    std::string text;
    for (std::size_t i = 0; i < found.passes.size(); ++i) {
        const auto& pass = found.passes[i];
        text += PassLine(i + 1, pass) + '\n';
        for (const auto& segment : pass.segments)
            text += "  " + BareName(segment.path) + '\n';
        for (const auto& problem : frames::DescribeProblems(pass.segments, pass.continuity))
            text += "  problem: " + problem + '\n';
        // A pass with problems worsens the status whether or not it is joined, which is why
        // JoinPass leaves status alone for such a pass.
        if (pass.problems > 0)
            status = Worse(status, ExitProblems);

        std::optional<PassOutcome> outcome;
        if (options.join) {
            // Polled before each pass, so a signal between two writes stops the run before the
            // next one starts.
            if (!interrupted)
                if (const auto signal = guard->Caught())
                    interrupted.emplace(*signal,
                                        std::string("interrupted; the passes left were not ") +
                                            (options.merge ? "merged" : "joined"));
            if (interrupted) {
                outcome = PassOutcome{"interrupted", std::nullopt, std::nullopt, options.merge};
            } else {
                try {
                    outcome = HandlePass(pass, jobOptions, *guard, status);
                } catch (const Interrupted& signal) {
                    interrupted.emplace(signal);
                    outcome = PassOutcome{"interrupted", std::nullopt, std::nullopt, options.merge};
                }
            }
            text += OutcomeText(*outcome);
        }
        // Without --join the outcome is empty, and PassJson gets nullopt.
        passes.push_back(PassJson(pass, outcome));
    }

    // A signal after the last write finished still ends the command by that signal, with its own
    // message.
    if (guard && !interrupted)
        if (const auto signal = guard->Caught())
            interrupted.emplace(*signal, options.merge
                                             ? "interrupted after the last merge was complete"
                                             : "interrupted after the last join was complete");

    std::vector<std::string> notHrpt;
    for (const auto& report : found.notHrpt) {
        notHrpt.push_back(report.path);
        text += "Not HRPT: " + BareName(report.path) + '\n';
    }
    nlohmann::json unreadable = nlohmann::json::array();
    for (const auto& failure : found.unreadable) {
        nlohmann::json entry = {{"error", failure.message}};
        PutPath(entry, "path", failure.path);
        unreadable.push_back(entry);
        std::fprintf(stderr, "tavrel-join: %s\n", InOutText(failure.path, failure.message).c_str());
        // Each unreadable file makes the status at least ExitInOut, even when the passes were
        // fine.
        status = Worse(status, ExitInOut);
    }
    if (found.passes.empty())
        text += "No passes in " + options.folder + ".\n";

    // The JSON report replaces the text; the text built above is then dropped.
    if (options.json) {
        nlohmann::json report = {{"passes", passes}, {"unreadable", unreadable}};
        PutPaths(report, "not_hrpt", notHrpt);
        PutOut(JsonText(report) + '\n');
    } else {
        PutOut(text);
    }
    // Thrown only after the report is printed, so the passes written and those left are both on
    // record.
    if (interrupted)
        throw *interrupted;
    return status;
}

} // namespace tavrel::cli
