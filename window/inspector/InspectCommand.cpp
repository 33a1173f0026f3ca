// Segments menu: the segment inspector, created the first time it is asked for.
#include "window/MainForm.h"

#include "window/inspector/SegmentInspector.h"

namespace tavrel {

void TMainForm::Inspectsegments1Click() {
    if (inspector_ == nullptr)
        inspector_ = new TSegmentInspector(*this); // owned by this window, like the about box
    inspector_->show();
    inspector_->raise();
    inspector_->activateWindow();
}

} // namespace tavrel
