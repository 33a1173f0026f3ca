#include "cli/Interrupt.h"

#include <cstdlib>
#include <unistd.h>

namespace tavrel::cli {

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// The one thing a signal handler may safely do is set a flag of this type.
volatile std::sig_atomic_t caught = 0;

extern "C" void Catch(int signal) {
    caught = signal;
}

} // namespace

InterruptGuard::InterruptGuard() {
    caught = 0;
    struct sigaction action {};
    action.sa_handler = Catch;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a waiting read returns EINTR
    for (int i = 0; i < 3; ++i) {
        ::sigaction(Signals[i], nullptr, &previous_[i]);
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        if (previous_[i].sa_handler != SIG_IGN)
            ::sigaction(Signals[i], &action, nullptr);
    }
}

InterruptGuard::~InterruptGuard() {
    for (int i = 0; i < 3; ++i)
        ::sigaction(Signals[i], &previous_[i], nullptr);
}

std::optional<int> InterruptGuard::Caught() const {
    return caught != 0 ? std::optional<int>(caught) : std::nullopt;
}

void InterruptGuard::Check(const char* what) const {
    if (caught != 0)
        throw Interrupted(caught, what);
}

void EndBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

} // namespace tavrel::cli
