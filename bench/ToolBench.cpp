// tavrel-join as a process against `cat a b c ... > out` with the output and its folder
// then flushed to disk (the durability the tool gives its combined file), on six HRPT
// segments of 1080 records: the copy alone (--no-check), the join with its inspection, and
// the merge of six segments that overlap by 60 frames each.
#include "bench/ProcessRun.h"
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "frames/Record.h"
#include "tests/support/hrpt/SegmentGenerator.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavrel::bench {
namespace {

constexpr int Segments = 6;
constexpr int RecordsPerSegment = 1080;
constexpr frames::UtcMillis PassStart = 1'796'997'731'250; // 2026-12-11 14:02:11.250

// One continuous pass, so that the inspection finds nothing and the join goes ahead.
const std::vector<std::string>& Pass() {
    static std::vector<std::string> paths;
    if (!paths.empty())
        return paths;
    for (int i = 0; i < Segments; ++i) {
        test::SegmentSpec spec;
        spec.start = PassStart + std::int64_t{i} * RecordsPerSegment * 1000 / 6;
        spec.frames = RecordsPerSegment;
        paths.push_back(SharedFolder().File("tool-pass-" + std::to_string(i) + ".hpt"));
        test::WriteSegment(paths.back(), spec);
    }
    return paths;
}

// Six segments of one pass, each starting `MergeOverlap` frames before the one before it
// ends, as a recorder that restarts writes them: 6180 frames merged.
constexpr int MergeOverlap = 60;
const std::vector<std::string>& OverlappingPass() {
    static std::vector<std::string> paths;
    if (!paths.empty())
        return paths;
    for (int i = 0; i < Segments; ++i) {
        test::SegmentSpec spec;
        spec.start = PassStart;
        spec.firstFrame = i * (RecordsPerSegment - MergeOverlap);
        spec.frames = RecordsPerSegment;
        paths.push_back(SharedFolder().File("tool-overlap-" + std::to_string(i) + ".hpt"));
        test::WriteSegment(paths.back(), spec);
    }
    return paths;
}

// fsync of `path`, a file or a folder.
void Sync(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        throw std::runtime_error("cannot sync " + path);
    ::close(fd);
}

void ToolAgainstCat(benchmark::State& state, const char* command, bool check) {
    const bool merge = std::string(command) == "merge";
    const auto& inputs = merge ? OverlappingPass() : Pass();
    const std::string catOutput = SharedFolder().File("cat-output.hpt");
    const std::string toolFolder = SharedFolder().Path();
    const std::string combined =
        SharedFolder().File(merge ? "tool-overlap-0-merged-06.hpt" : "tool-pass-0-combined-06.hpt");
    const std::string toolStdout = SharedFolder().File("tool-stdout.txt");

    std::vector<std::string> cat{"cat"};
    cat.insert(cat.end(), inputs.begin(), inputs.end());
    std::vector<std::string> tool{TAVREL_JOIN_PROGRAM, command, "-o", toolFolder};
    if (!check)
        tool.emplace_back("--no-check");
    // The inspection measured as a first join meets it: without reports kept from the last.
    else if (!merge)
        tool.emplace_back("--no-cache");
    tool.insert(tool.end(), inputs.begin(), inputs.end());

    // Each side writes a new file, as a station does.
    PairSide peer;
    peer.Prepare = [&] { ::unlink(catOutput.c_str()); };
    peer.Run = [&] {
        RunProcess(cat, catOutput);
        Sync(catOutput);
        Sync(SharedFolder().Path());
    };
    PairSide subject;
    subject.Prepare = [&] { ::unlink(combined.c_str()); };
    const std::uintmax_t merged =
        std::uintmax_t{Segments * (RecordsPerSegment - MergeOverlap) + MergeOverlap} *
        frames::RecordBytes;
    subject.Run = [&] {
        RunProcess(tool, toolStdout);
        if (merge && std::filesystem::file_size(combined) != merged)
            throw std::runtime_error("the merge lost or repeated frames");
    };
    RunPaired(state, peer, subject);
    state.SetBytesProcessed(state.iterations() * Segments * RecordsPerSegment *
                            static_cast<std::int64_t>(frames::RecordBytes));
}

void BM_ToolJoinNoCheckAgainstCat(benchmark::State& state) {
    ToolAgainstCat(state, "join", false);
}
BENCHMARK(BM_ToolJoinNoCheckAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToolJoinInspectedAgainstCat(benchmark::State& state) {
    ToolAgainstCat(state, "join", true);
}
BENCHMARK(BM_ToolJoinInspectedAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond);

// Six segments overlapping by 60 frames: the merge reads them all to plan, then copies the
// 6180 frames kept; cat copies all 6480 records.
void BM_ToolMergeAgainstCat(benchmark::State& state) {
    ToolAgainstCat(state, "merge", true);
}
BENCHMARK(BM_ToolMergeAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
