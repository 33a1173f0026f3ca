// tavrel-join as a process against `cat a b c ... > out` with the output and its folder
// then flushed to disk (the durability the tool gives its combined file), on six HRPT
// segments of 1080 records: the copy alone (--no-check) and the join with its inspection.
#include "bench/ProcessRun.h"
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "frames/Record.h"
#include "tests/support/hrpt/SegmentGenerator.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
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

// fsync of `path`, a file or a folder.
void Sync(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        throw std::runtime_error("cannot sync " + path);
    ::close(fd);
}

void ToolAgainstCat(benchmark::State& state, bool inspect) {
    const auto& inputs = Pass();
    const std::string catOutput = SharedFolder().File("cat-output.hpt");
    const std::string toolFolder = SharedFolder().Path();
    const std::string combined = SharedFolder().File("tool-pass-0-combined-06.hpt");
    const std::string toolStdout = SharedFolder().File("tool-stdout.txt");

    std::vector<std::string> cat{"cat"};
    cat.insert(cat.end(), inputs.begin(), inputs.end());
    // The inspection measured as a first run meets it: without reports kept from the last.
    std::vector<std::string> tool{TAVREL_JOIN_PROGRAM, "join", "--no-cache", "-o", toolFolder};
    if (!inspect)
        tool.emplace_back("--no-check");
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
    subject.Run = [&] { RunProcess(tool, toolStdout); };
    RunPaired(state, peer, subject);
    state.SetBytesProcessed(state.iterations() * Segments * RecordsPerSegment *
                            static_cast<std::int64_t>(frames::RecordBytes));
}

void BM_ToolJoinNoCheckAgainstCat(benchmark::State& state) {
    ToolAgainstCat(state, false);
}
BENCHMARK(BM_ToolJoinNoCheckAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToolJoinInspectedAgainstCat(benchmark::State& state) {
    ToolAgainstCat(state, true);
}
BENCHMARK(BM_ToolJoinInspectedAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
