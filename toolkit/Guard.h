#pragma once

#include <exception>
#include <utility>

namespace tavrel {

// Shows an exception that escaped a handler in the error box.
void ShowEscapedError(const std::exception& error) noexcept;
void ShowUnknownError() noexcept;

// Runs a handler so that no exception crosses Qt's event loop: an escaping error ends
// the handler and is shown in the error box; then the program waits for the next event.
template <class Handler> void Guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ShowEscapedError(error);
    } catch (...) {
        ShowUnknownError();
    }
}

} // namespace tavrel
