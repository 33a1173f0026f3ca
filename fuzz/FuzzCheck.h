#pragma once

#include <cstdio>

namespace tavrel::fuzz {

// A broken invariant: name it and stop, so that libFuzzer keeps the input.
inline void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        __builtin_trap();
    }
}

} // namespace tavrel::fuzz
