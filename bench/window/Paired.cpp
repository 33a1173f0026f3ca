/*
 * Times the two sides of a pair in each benchmark iteration: Seconds runs a side's Prepare outside
 * the clock, then returns the seconds its Run takes. RunPaired swaps which side goes first on
 * every iteration and reports only the subject's time as the iteration's manual time. It sums both
 * sides for per-iteration means and a subject-to-peer ratio.
 */
#include "bench/window/Paired.h"

#include <chrono>
#include <exception>

namespace tavrel::bench {

namespace {

double Seconds(const PairSide& side) {
    side.Prepare();
    const auto start = std::chrono::steady_clock::now();
    side.Run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

void RunPaired(benchmark::State& state, const PairSide& peer, const PairSide& subject) {
    double peerTotal = 0;
    double subjectTotal = 0;
    bool peerFirst = true;
    for (auto _ : state) {
        try {
            double subjectTime = 0;
            if (peerFirst) {
                peerTotal += Seconds(peer);
                subjectTime = Seconds(subject);
            } else {
                subjectTime = Seconds(subject);
                peerTotal += Seconds(peer);
            }
            subjectTotal += subjectTime;
            state.SetIterationTime(subjectTime);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        peerFirst = !peerFirst;
    }
    using benchmark::Counter;
    state.counters["peer_ms"] = Counter(peerTotal * 1e3, Counter::kAvgIterations);
    state.counters["subject_ms"] = Counter(subjectTotal * 1e3, Counter::kAvgIterations);
    // With no peer time recorded, the ratio is 0 instead of a division by zero.
    state.counters["ratio"] = peerTotal > 0 ? subjectTotal / peerTotal : 0;
}

} // namespace tavrel::bench
