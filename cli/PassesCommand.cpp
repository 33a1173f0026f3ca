#include "cli/Commands.h"

#include "cli/ExitStatus.h"
#include "cli/Inspection.h"
#include "cli/JoinSegments.h"
#include "cli/Json.h"
#include "frames/Passes.h"
#include "frames/ProblemText.h"
#include "frames/Record.h"
#include "runtime/InOutError.h"

#include <cstdio>
#include <iostream>

namespace tavrel::cli {

namespace {

// The status that tells a script most: an I/O error, then a refused output, then problems.
int Worse(int a, int b) {
    const auto rank = [](int status) {
        switch (status) {
        case ExitInOut:
            return 3;
        case ExitOutputExists:
            return 2;
        case ExitProblems:
            return 1;
        default:
            return 0;
        }
    };
    return rank(b) > rank(a) ? b : a;
}

std::string Plural(std::size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string PassLine(std::size_t number, const frames::Pass& pass) {
    const std::string start = frames::FormatUtc(pass.start);
    std::string end = frames::FormatUtc(pass.end);
    if (end.compare(0, 11, start, 0, 11) == 0)
        end = end.substr(11);
    return "Pass " + std::to_string(number) + "  " +
           (pass.spacecraft ? frames::SpacecraftName(*pass.spacecraft) : "-") + "  " + start +
           " to " + end + "  " + Plural(pass.segments.size(), "segment", "segments") + "  " +
           (pass.problems == 0
                ? std::string("no problems")
                : Plural(static_cast<std::size_t>(pass.problems), "problem", "problems"));
}

} // namespace

int RunPasses(const PassesOptions& options) {
    frames::FolderPasses found;
    try {
        found = frames::FolderPassesOf(options.folder, {options.year});
    } catch (const EInOutError& error) {
        FailInOut(options.folder, error.what());
    }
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
        if (pass.problems > 0)
            status = Worse(status, ExitProblems);

        std::optional<std::string> combined;
        if (options.join && pass.segments.size() >= 2) {
            if (pass.problems > 0) {
                text += "  not joined for its problems\n";
            } else {
                JoinJob job;
                for (const auto& segment : pass.segments)
                    job.segments.push_back(segment.path);
                job.outputDir = options.outputDir;
                job.force = options.force;
                // Inspected with the folder already.
                job.checking = Checking::NoCheck;
                try {
                    combined = JoinSegments(job);
                    text += "  joined: " + *combined + '\n';
                } catch (const CommandError& error) {
                    std::fprintf(stderr, "tavrel-join: %s\n", error.what());
                    text += "  not joined: " + std::string(error.what()) + '\n';
                    status = Worse(status, error.Status());
                }
            }
        }
        passes.push_back(PassJson(pass, combined));
    }

    nlohmann::json notHrpt = nlohmann::json::array();
    for (const auto& report : found.notHrpt) {
        notHrpt.push_back(report.path);
        text += "Not HRPT: " + BareName(report.path) + '\n';
    }
    nlohmann::json unreadable = nlohmann::json::array();
    for (const auto& failure : found.unreadable) {
        unreadable.push_back({{"path", failure.path}, {"error", failure.message}});
        std::fprintf(stderr, "tavrel-join: %s\n", InOutText(failure.path, failure.message).c_str());
        status = Worse(status, ExitInOut);
    }
    if (found.passes.empty())
        text += "No passes in " + options.folder + ".\n";

    if (options.json)
        std::cout << JsonText(
                         {{"passes", passes}, {"not_hrpt", notHrpt}, {"unreadable", unreadable}})
                  << '\n';
    else
        std::cout << text;
    std::cout.flush();
    return status;
}

} // namespace tavrel::cli
