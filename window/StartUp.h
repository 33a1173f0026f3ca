#pragma once

#include <memory>

namespace tavrel {

class TMainForm;

// The program's start: builds the main window and runs its creation step, builds the
// hidden about box, and shows the main window. An error in any of these goes to the error
// box and the start goes on, so the window opens all the same; null only when the main
// window itself could not be built.
std::unique_ptr<TMainForm> StartProgram() noexcept;

} // namespace tavrel
