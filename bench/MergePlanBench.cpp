// The merge planner against a bare read of the same files, and its memory per record.
#include "bench/HeapCounter.h"
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "frames/MergePlan.h"
#include "frames/Record.h"
#include "tests/support/hrpt/SegmentGenerator.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavrel::bench {
namespace {

constexpr int Segments = 6;
constexpr int Overlap = 60;
constexpr std::size_t CatChunk = 128 * 1024;
constexpr frames::UtcMillis PassStart = 1'796'997'731'250; // 2026-12-11 14:02:11.250

// Six segments of one pass of `records` records each, every one starting `Overlap` frames
// before the one before it ends, as a recorder that restarts writes them.
const std::vector<frames::MergeSource>& OverlappingSegments(int records) {
    static std::map<int, std::vector<frames::MergeSource>> written;
    auto& sources = written[records];
    if (!sources.empty())
        return sources;
    for (int i = 0; i < Segments; ++i) {
        test::SegmentSpec spec;
        spec.start = PassStart;
        spec.firstFrame = i * (records - Overlap);
        spec.frames = records;
        sources.push_back({SharedFolder().File("merge-" + std::to_string(records) + "-" +
                                               std::to_string(i) + ".hpt"),
                           std::nullopt});
        test::WriteSegment(sources.back().path, spec);
    }
    return sources;
}

void BareRead(const std::vector<frames::MergeSource>& sources, std::vector<char>& buffer) {
    for (const auto& source : sources) {
        const int fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open " + source.path);
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            benchmark::DoNotOptimize(buffer.data());
        ::close(fd);
        if (n < 0)
            throw std::runtime_error("cannot read " + source.path);
    }
}

// Planning the merge of six 1080-record segments (6180 frames out) / `cat > /dev/null` of them.
void BM_PlanMergeSixSegments(benchmark::State& state) {
    const auto& sources = OverlappingSegments(1080);
    std::vector<char> buffer(CatChunk);
    PairSide peer;
    peer.Run = [&] { BareRead(sources, buffer); };
    PairSide subject;
    subject.Run = [&] {
        const frames::MergePlan plan = frames::PlanMerge(sources);
        if (plan.records != 5 * (1080 - Overlap) + 1080)
            throw std::runtime_error("the plan lost frames");
        benchmark::DoNotOptimize(plan.runs.data());
    };
    RunPaired(state, peer, subject);
    state.SetBytesProcessed(state.iterations() * Segments * 1080 *
                            static_cast<std::int64_t>(frames::RecordBytes));
}

BENCHMARK(BM_PlanMergeSixSegments)->UseManualTime()->Unit(benchmark::kMillisecond);

// The planner's peak heap over six segments of 1080 and of 10,800 records, per record read.
void BM_MergePlanPeakMemory(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const auto& sources = OverlappingSegments(records);
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        ResetHeapPeak();
        benchmark::DoNotOptimize(frames::PlanMerge(sources).records);
        peak = std::max(peak, HeapPeak() - before);
    }
    state.counters["peak_heap_KiB"] = static_cast<double>(peak) / 1024.0;
    state.counters["bytes_per_record"] =
        static_cast<double>(peak) / static_cast<double>(Segments * records);
}

BENCHMARK(BM_MergePlanPeakMemory)
    ->Arg(1080)
    ->Arg(10800)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
