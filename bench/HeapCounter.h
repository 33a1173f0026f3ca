#pragma once

#include <cstddef>

namespace tavrel::bench {

// Heap bytes the benchmark program holds through operator new, and their peak since the
// last reset: this program replaces the global allocation functions to count them, so a
// peak is seen however briefly it lasts, and whatever the allocator keeps for later.
std::size_t HeapInUse();
std::size_t HeapPeak();
void ResetHeapPeak();

} // namespace tavrel::bench
