// A join of six full segments against the bare system-call loops it is made of.
#include "bench/SegmentFolder.h"
#include "join/SegmentCopier.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tavrel::bench {
namespace {

// Records in each of the six segments; the same count goes to JoinedBytes, so the bytes reported
// match the files written.
constexpr int RecordsPerSegment = 1080;
constexpr std::size_t CatChunk = 128 * 1024;

// write may take fewer bytes than asked, so it loops, moving the pointer and the count on by what
// each call took; an error or a zero-byte write gives false.
bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The inputs one after another into `output`, in reads of `chunk` bytes and a write of
// what each read got: the least a copy can do.
bool CopyInChunks(const std::vector<std::string>& inputs, const std::string& output,
                  std::vector<char>& buffer) {
    // O_TRUNC lets each iteration start from an empty output instead of writing over the last one.
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    bool ok = true;
    for (const auto& path : inputs) {
        const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            ok = false;
            break;
        }
        ssize_t n;
        while (ok && (n = ::read(in, buffer.data(), buffer.size())) > 0)
            ok = WriteAll(out, buffer.data(), static_cast<std::size_t>(n));
        // The read loop stops at end of file (0), at a read error (negative) or after a failed
        // write; the input counts as copied only if its last read was the end.
        ok = ok && n == 0;
        ::close(in);
    }
    // The output is closed even after a failed input, and a failing close also makes the copy
    // fail.
    return ::close(out) == 0 && ok;
}

void BM_CopySegments(benchmark::State& state) {
    auto& folder = SharedFolder();
    JoinPlan plan;
    plan.JoinInputs = folder.Segments(RecordsPerSegment);
    plan.JoinCount = JoinedSegments;
    plan.LastPosition = JoinedSegments - 1;
    plan.OutputPath = folder.File("copy-segments-combined-06.hpt");
    for (auto _ : state)
        CopySegments(plan, [](int progress) { benchmark::DoNotOptimize(progress); });
    state.SetBytesProcessed(state.iterations() * folder.JoinedBytes(RecordsPerSegment));
}

void CopyInChunksBench(benchmark::State& state, std::size_t chunk, const std::string& output) {
    auto& folder = SharedFolder();
    const auto& inputs = folder.Segments(RecordsPerSegment);
    std::vector<char> buffer(chunk);
    for (auto _ : state) {
        // The first failed copy marks the benchmark as failed and ends its loop.
        if (!CopyInChunks(inputs, folder.File(output), buffer)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * folder.JoinedBytes(RecordsPerSegment));
}

void BM_RecordLoop(benchmark::State& state) {
    // One record per read and per write, so six segments of 1080 records take 6480 reads and 6480
    // writes.
    CopyInChunksBench(state, SegmentRecordSize, "record-loop.hpt");
}

void BM_Cat128KiB(benchmark::State& state) {
    CopyInChunksBench(state, CatChunk, "cat.hpt");
}

BENCHMARK(BM_CopySegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat128KiB)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
