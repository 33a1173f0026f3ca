#pragma once

#include "frames/QuickLook.h"

#include <QImage>

namespace tavrel::inspector {

// The quick-look as a grey picture Qt can draw; safe on any thread.
QImage ToImage(const frames::QuickLook& look);

} // namespace tavrel::inspector
