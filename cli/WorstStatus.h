#pragma once

#include "cli/ExitStatus.h"

namespace tavrel::cli {

// The status that tells a script most when a command meets several: an I/O error, then a
// refused output, then problems.
inline int Worse(int a, int b) {
    const auto rank = [](int status) {
        switch (status) {
        case ExitInOut:
            return 3;
        case ExitOutputExists:
            return 2;
        case ExitProblems:
            return 1;
        default:
            return 0;
        }
    };
    return rank(b) > rank(a) ? b : a;
}

} // namespace tavrel::cli
