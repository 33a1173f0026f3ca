#pragma once

#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavrel::cli {

// What a copy given up for a signal says.
inline constexpr const char* CopyInterrupted =
    "interrupted; the unfinished combined file was removed";

// Thrown where a command notices Ctrl+C or a termination request; the owners of unfinished
// files give them up while it unwinds, then the program says `what` and ends by the same
// signal.
class Interrupted final : public std::runtime_error {
public:
    Interrupted(int signal, const std::string& what) : std::runtime_error(what), signal_(signal) {}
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

    // The signal that came while the guard was in place, if any.
    std::optional<int> Caught() const;
    // Throws Interrupted saying `what` when a signal came.
    void Check(const char* what = CopyInterrupted) const;

private:
    struct sigaction previous_[3]{};
};

// Ends the process by `signal` with its default action, as if it had not been caught.
[[noreturn]] void EndBySignal(int signal);

} // namespace tavrel::cli
