/*
 * Each setter copies the widget's palette, changes one colour role and sets the copy back, so
 * every other role keeps its colour.
 */
#include "toolkit/Colors.h"

#include <QPalette>
#include <QWidget>

namespace tavrel {

void SetBackgroundColor(QWidget& widget, const QColor& color) {
    QPalette colors = widget.palette();
    colors.setColor(QPalette::Base, color);
    widget.setPalette(colors);
}

void SetTextColor(QWidget& widget, const QColor& color) {
    QPalette colors = widget.palette();
    colors.setColor(QPalette::WindowText, color);
    widget.setPalette(colors);
}

} // namespace tavrel
