#pragma once

#include <csignal>
#include <stdexcept>

namespace tavrel::cli {

// Thrown where a copy notices Ctrl+C or a termination request; the owners of temporary
// files clean up while it unwinds, then the program ends by the same signal.
class Interrupted final : public std::runtime_error {
public:
    explicit Interrupted(int signal) : std::runtime_error("interrupted"), signal_(signal) {}
    int Signal() const noexcept { return signal_; }

private:
    int signal_;
};

// While it lives, SIGINT, SIGTERM and SIGHUP are caught instead of ending the process at
// once; a blocked read or write returns early (no restart) so that the copy notices.
class InterruptGuard final {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    // Throws Interrupted when a signal came.
    void Check() const;

private:
    struct sigaction previous_[3]{};
};

// Ends the process by `signal` with its default action, as if it had not been caught.
[[noreturn]] void EndBySignal(int signal);

} // namespace tavrel::cli
