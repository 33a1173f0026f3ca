#include "window/StartUp.h"

#include "window/MainForm.h"

#include "toolkit/Guard.h"

namespace tavrel {

std::unique_ptr<TMainForm> StartProgram() noexcept {
    std::unique_ptr<TMainForm> mainForm;
    Guarded([&] { mainForm = std::make_unique<TMainForm>(); });
    if (!mainForm)
        return nullptr;
    Guarded([&] { mainForm->FormCreate(); });
    // The about box copies the main window's texts, so it comes second; the main window
    // owns it.
    Guarded([&] { mainForm->CreateProgDetails(); });
    Guarded([&] { mainForm->show(); });
    return mainForm;
}

} // namespace tavrel
