// How much memory a join takes on top of what the process held before it.
#include "bench/SegmentFolder.h"
#include "join/SegmentCopier.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <string>

namespace tavrel::bench {
namespace {

// A kibibyte figure of /proc/self/status, such as "VmHWM:".
long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = -1;
    while (status >> name) {
        if (name == field) {
            status >> value;
            break;
        }
        status.ignore(4096, '\n');
    }
    return value;
}

// Makes the peak resident size start again from the present one.
void ResetPeakResidentSize() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Peak resident size (VmHWM, reset before the join) and heap in use (sampled at every
// progress call, so after every record) above their level before the join.
void BM_JoinPeakMemory(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    auto& folder = SharedFolder();
    JoinPlan plan;
    plan.JoinInputs = folder.Segments(records);
    plan.JoinCount = JoinedSegments;
    plan.LastPosition = JoinedSegments - 1;
    plan.OutputPath = folder.File("memory-combined-06.hpt");
    long residentGrowth = 0;
    long residentPeak = 0;
    std::size_t heapGrowth = 0;
    for (auto _ : state) {
        ResetPeakResidentSize();
        const long residentBefore = StatusKiB("VmHWM:");
        const std::size_t heapBefore = HeapInUse();
        std::size_t heapPeak = heapBefore;
        CopySegments(plan, [&heapPeak](int progress) {
            benchmark::DoNotOptimize(progress);
            heapPeak = std::max(heapPeak, HeapInUse());
        });
        const long residentAfter = StatusKiB("VmHWM:");
        residentPeak = std::max(residentPeak, residentAfter);
        residentGrowth = std::max(residentGrowth, residentAfter - residentBefore);
        heapGrowth = std::max(heapGrowth, heapPeak - heapBefore);
    }
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(residentGrowth);
    state.counters["peak_heap_growth_B"] = static_cast<double>(heapGrowth);
    // The whole benchmark process, library and all, for scale.
    state.counters["process_peak_rss_KiB"] = static_cast<double>(residentPeak);
    state.SetBytesProcessed(state.iterations() * folder.JoinedBytes(records));
}

BENCHMARK(BM_JoinPeakMemory)->Arg(1080)->Arg(10800)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
