// A rerun of `tavrel-join passes` over an archive that did not change, against reading
// those files (`cat * > /dev/null`): with the report cache, the rerun reads no segment.
#include "bench/ProcessRun.h"
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "frames/FrameTime.h"
#include "tests/support/hrpt/SegmentGenerator.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel::bench {
namespace {

// 200 segments at three per pass make 66 full passes and a last pass of only two segments.
constexpr int ArchiveSegments = 200;
constexpr int RecordsPerSegment = 1080;
constexpr int SegmentsPerPass = 3;

std::string Archive() {
    return SharedFolder().File("archive");
}

// Passes of three segments, a pass every 100 minutes, written once.
const std::vector<std::string>& ArchiveFiles() {
    // Written once per process; later calls return the same paths.
    static std::vector<std::string> paths;
    if (!paths.empty())
        return paths;
    std::filesystem::create_directories(Archive());
    const frames::UtcMillis start = frames::FrameTime(2026, 320, 0);
    for (int i = 0; i < ArchiveSegments; ++i) {
        const int pass = i / SegmentsPerPass;
        const int index = i % SegmentsPerPass;
        test::SegmentSpec spec;
        spec.frames = RecordsPerSegment;
        // Passes start 6,000,000 ms (100 minutes) apart, and each segment of a pass 180,000 ms
        // after the one before. Segment 4, for example, is pass 1, index 1: start + 6,000,000 +
        // 180,000.
        spec.start = start + frames::UtcMillis{pass} * 6'000'000 +
                     frames::UtcMillis{index} * RecordsPerSegment * 1000 / 6;
        // 1080 is a multiple of 3, so this gives 1 for every index: 0, 1080 and 2160 all leave 0.
        spec.firstMinorFrame = (index * RecordsPerSegment) % 3 + 1;
        char name[32];
        // seg-000.hpt to seg-199.hpt; the leading slash joins the name to the archive path.
        std::snprintf(name, sizeof name, "/seg-%03d.hpt", i);
        paths.push_back(Archive() + name);
        test::WriteSegment(paths.back(), spec);
    }
    return paths;
}

std::string Text(const std::string& path) {
    std::ifstream in(path);
    // Reads the whole file; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void BM_PassesRerunAgainstCat(benchmark::State& state) {
    const auto& files = ArchiveFiles();
    // A cache of the benchmark's own, filled by a first run.
    const std::string cacheHome = SharedFolder().File("cache");
    ::setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
    const std::string answer = SharedFolder().File("passes-cached.txt");
    const std::string truth = SharedFolder().File("passes-read.txt");
    const std::vector<std::string> tool{TAVREL_JOIN_PROGRAM, "passes", Archive()};
    std::vector<std::string> uncached{TAVREL_JOIN_PROGRAM, "passes", "--no-cache", Archive()};
    try {
        // The first run fills the cache and the second answers from it; the run with --no-cache
        // reads every segment and gives the answer to compare against.
        RunProcess(tool, answer);
        RunProcess(tool, answer);
        RunProcess(uncached, truth);
        // The emptiness check keeps two empty outputs from passing as equal.
        if (Text(answer) != Text(truth) || Text(truth).empty())
            throw std::runtime_error("the rerun's answer differs from the files' own");
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }

    std::vector<std::string> cat{"cat"};
    cat.insert(cat.end(), files.begin(), files.end());
    PairSide peer;
    // The peer reads all 200 files once per run and writes them to /dev/null.
    peer.Run = [&] { RunProcess(cat, "/dev/null"); };
    PairSide subject;
    subject.Run = [&] { RunProcess(tool, answer); };
    RunPaired(state, peer, subject);
    ::unsetenv("XDG_CACHE_HOME");
}
BENCHMARK(BM_PassesRerunAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
