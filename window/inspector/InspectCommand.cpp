// Segments menu: the segment inspector, created the first time it is asked for.
#include "window/MainForm.h"

#include "window/inspector/SegmentInspector.h"

namespace tavrel {

void TMainForm::Inspectsegments1Click() {
    if (Inspector == nullptr)
        Inspector = new TSegmentInspector(*this); // owned by this window, like the about box
    Inspector->show();
    Inspector->raise();
    Inspector->activateWindow();
}

} // namespace tavrel
