// Segment inspection against a bare read of the same files, and its memory.
#include "bench/HeapCounter.h"
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "frames/QuickLook.h"
#include "frames/Record.h"
#include "frames/SegmentReport.h"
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
constexpr int RecordsPerSegment = 1080;
constexpr std::size_t CatChunk = 128 * 1024;
constexpr frames::UtcMillis PassStart = 1'796'997'731'250; // 2026-12-11 14:02:11.250

// Six consecutive HRPT segments of `records` records, written once per run.
const std::vector<std::string>& HrptSegments(int records, int count = Segments) {
    // Paths are kept per (records, count) pair, so each pair's files are written once per process
    // and later calls get the same vector.
    static std::map<std::pair<int, int>, std::vector<std::string>> written;
    auto& paths = written[{records, count}];
    if (!paths.empty())
        return paths;
    for (int i = 0; i < count; ++i) {
        test::SegmentSpec spec;
        // Six records a second: a segment of 1080 records lasts 1080 * 1000 / 6 = 180,000 ms, so
        // segment 2 starts 360,000 ms after PassStart. The std::int64_t factor comes first, so the
        // product is not formed in int.
        spec.start = PassStart + std::int64_t{i} * records * 1000 / 6;
        spec.frames = records;
        paths.push_back(SharedFolder().File("hrpt-" + std::to_string(records) + "-" +
                                            std::to_string(i) + ".hpt"));
        test::WriteSegment(paths.back(), spec);
    }
    return paths;
}

// `cat file > /dev/null`: reads of 128 KiB until the end.
void BareRead(const std::vector<std::string>& paths, std::vector<char>& buffer) {
    for (const auto& path : paths) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot open " + path);
        ssize_t n;
        while ((n = ::read(fd, buffer.data(), buffer.size())) > 0)
            benchmark::DoNotOptimize(buffer.data());
        ::close(fd);
        // The descriptor is closed before a read error is thrown, so a throw does not leave it
        // open.
        if (n < 0)
            throw std::runtime_error("cannot read " + path);
    }
}

void BM_InspectSixSegments(benchmark::State& state) {
    const auto& paths = HrptSegments(RecordsPerSegment);
    std::vector<char> buffer(CatChunk);
    PairSide peer;
    peer.Run = [&] { BareRead(paths, buffer); };
    PairSide subject;
    subject.Run = [&] {
        for (const auto& path : paths)
            benchmark::DoNotOptimize(frames::InspectSegment(path).framesInSync);
    };
    RunPaired(state, peer, subject);
    // Bytes per iteration are six segments of RecordsPerSegment records of RecordBytes each; the
    // factors are multiplied as std::int64_t.
    state.SetBytesProcessed(state.iterations() * Segments * RecordsPerSegment *
                            static_cast<std::int64_t>(frames::RecordBytes));
}

void BM_QuickLookOneSegment(benchmark::State& state) {
    // A vector of the first path only, so BareRead reads the same single file that the quick-look
    // renders.
    const std::vector<std::string> one{HrptSegments(RecordsPerSegment).front()};
    std::vector<char> buffer(CatChunk);
    PairSide peer;
    peer.Run = [&] { BareRead(one, buffer); };
    PairSide subject;
    subject.Run = [&] { benchmark::DoNotOptimize(frames::RenderQuickLook(one[0], 4).pixels); };
    RunPaired(state, peer, subject);
    state.SetBytesProcessed(state.iterations() * RecordsPerSegment *
                            static_cast<std::int64_t>(frames::RecordBytes));
}

// With UseManualTime, reported times are the ones passed to SetIterationTime, not the loop's own
// wall time.
BENCHMARK(BM_InspectSixSegments)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickLookOneSegment)->UseManualTime()->Unit(benchmark::kMillisecond);

// The peak is reset to the heap held now, so HeapPeak() - before is the most extra heap held at
// any moment of the call, and it is never negative.
template <class Call> std::size_t PeakHeapGrowth(Call&& call) {
    const std::size_t before = HeapInUse();
    ResetHeapPeak();
    call();
    return HeapPeak() - before;
}

// One segment of 1080 and one of 10,800 records: the report's memory stays the same, the
// quick-look's grows by its picture (and the picture's 10-bit counts) only.
void BM_InspectionPeakMemory(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    // A count of 1 writes and returns only the first segment for this record count.
    const std::string path = HrptSegments(records, 1).front();
    std::size_t report = 0;
    std::size_t look = 0;
    std::size_t picture = 0;
    for (auto _ : state) {
        report = std::max(report, PeakHeapGrowth([&] {
                              benchmark::DoNotOptimize(frames::InspectSegment(path).records);
                          }));
        look = std::max(look, PeakHeapGrowth([&] {
                            // The picture's pixel count is kept from the last call; the counter
                            // below gives it in KiB.
                            picture = frames::RenderQuickLook(path, 4).pixels.size();
                        }));
    }
    state.counters["report_peak_heap_KiB"] = static_cast<double>(report) / 1024.0;
    state.counters["quicklook_peak_heap_KiB"] = static_cast<double>(look) / 1024.0;
    state.counters["picture_KiB"] = static_cast<double>(picture) / 1024.0;
}

// One iteration per size, so each peak comes from a single inspection and a single quick-look.
BENCHMARK(BM_InspectionPeakMemory)
    ->Arg(1080)
    ->Arg(10800)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
