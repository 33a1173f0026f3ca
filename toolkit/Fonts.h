#pragma once

#include <QFont>
#include <QString>

namespace tavrel {

// The requested family first, then the desktop's sans-serif, at a pixel height.
QFont WindowFont(const QString& family, int pixelSize);

} // namespace tavrel
