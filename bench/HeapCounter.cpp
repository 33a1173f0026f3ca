// Counting replacements of the global allocation functions, for this program only. In a
// file of their own, so that no caller sees them inlined.
#include "bench/HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace tavrel::bench {
namespace {

std::atomic<std::size_t>& InUse() {
    static std::atomic<std::size_t> bytes{0};
    return bytes;
}

std::atomic<std::size_t>& Peak() {
    static std::atomic<std::size_t> bytes{0};
    return bytes;
}

} // namespace

std::size_t HeapInUse() {
    return InUse().load();
}

std::size_t HeapPeak() {
    return Peak().load();
}

void ResetHeapPeak() {
    Peak().store(InUse().load());
}

} // namespace tavrel::bench

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    const std::size_t now = tavrel::bench::InUse() += ::malloc_usable_size(block);
    auto& peak = tavrel::bench::Peak();
    for (std::size_t seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    return block;
}

void operator delete(void* block) noexcept {
    if (block == nullptr)
        return;
    tavrel::bench::InUse() -= ::malloc_usable_size(block);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}
