#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel::cli {

struct InspectOptions {
    bool json = false;
    bool noCache = false;
    std::optional<int> year;
    std::vector<std::string> segments;
};

enum class Checking { Inspect, IgnoreProblems, NoCheck };

struct JoinOptions {
    std::string outputDir = ".";
    bool force = false;
    Checking checking = Checking::Inspect;
    bool noCache = false;
    std::optional<int> year;
    std::vector<std::string> segments;
};

struct MergeOptions {
    std::string outputDir = ".";
    bool force = false;
    bool json = false;
    bool ignoreProblems = false;
    std::optional<int> year;
    std::vector<std::string> segments;
};

struct PassesOptions {
    bool json = false;
    bool join = false;
    bool merge = false; // each pass merged by time instead of joined
    std::string outputDir = ".";
    bool force = false;
    bool noCache = false;
    std::optional<int> year;
    std::string folder;
};

struct WatchOptions {
    std::string outputDir = ".";
    double settleSeconds = 120;
    bool merge = false;
    bool thumbnails = false;
    bool json = false;
    bool noCache = false;
    std::optional<int> year;
    std::string folder;
};

struct ThumbnailOptions {
    bool force = false;
    int channel = 4;
    std::vector<std::string> segments;
};

// Each returns the exit status; I/O errors and refusals are thrown as CommandError and
// Ctrl+C as Interrupted, after the command's temporary files are gone.
int RunInspect(const InspectOptions& options);
int RunJoin(const JoinOptions& options);
int RunMerge(const MergeOptions& options);
int RunPasses(const PassesOptions& options);
int RunThumbnail(const ThumbnailOptions& options);
// Runs until SIGINT, SIGTERM or SIGHUP, then returns 0; the join in hand is finished or
// given up whole.
int RunWatch(const WatchOptions& options);

} // namespace tavrel::cli
