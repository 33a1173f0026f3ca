#pragma once

#include <benchmark/benchmark.h>
#include <functional>

namespace tavrel::bench {

// One side of a pair: an untimed preparation, then the timed work.
struct PairSide {
    std::function<void()> Prepare = [] {};
    std::function<void()> Run;
};

// Times a subject and its peer in the same iterations, taking turns at going first, so
// that both meet the same load on a busy machine. Needs UseManualTime(): the time shown
// is the subject's; the counters hold both means in milliseconds and subject / peer.
// An exception from either side ends the benchmark with its message.
void RunPaired(benchmark::State& state, const PairSide& peer, const PairSide& subject);

} // namespace tavrel::bench
