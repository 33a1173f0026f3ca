/*
 * Writes to standard output and checks, at the end, that everything reached it, failing with the
 * tool's I/O status. errno is zeroed before each step so that the number read afterwards belongs
 * to that step.
 */
#include "cli/StandardOutput.h"

#include "cli/ExitStatus.h"
#include "runtime/InOutError.h"

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace tavrel::cli {

namespace {

std::string FailureText(int err) {
    // A stream can fail without an error number (an earlier write's was overwritten).
    return InOutText("standard output", InOutErrorFromErrno(err != 0 ? err : EIO, "-").what());
}

} // namespace

void PutOut(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw CommandError(ExitInOut, FailureText(errno));
}

int FinishStandardOutput(int status) {
    errno = 0;
    std::cout.flush();
    int err = errno;
    // Looks at both the C++ stream and the C stream, since either one can hold the error.
    bool failed = !std::cout.good() || std::ferror(stdout) != 0;
    if (!failed) {
        errno = 0;
        // fclose runs only when nothing has failed yet. A deferred write error can surface here.
        failed = std::fclose(stdout) != 0;
        err = errno;
    }
    if (!failed)
        return status;
    std::fprintf(stderr, "tavrel-join: %s\n", FailureText(err).c_str());
    return ExitInOut;
}

} // namespace tavrel::cli
