#pragma once

#include <QColor>

class QWidget;

namespace tavrel {

// The background of a widget's text area (a list's, an edit field's): the colour that
// marks a mode in the folder browser.
void SetBackgroundColor(QWidget& widget, const QColor& color);

void SetTextColor(QWidget& widget, const QColor& color);

} // namespace tavrel
