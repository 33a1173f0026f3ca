/*
 * Paints a sunken bevel around a raised one in the palette's Dark and Light colours, then the
 * caption centred over the whole widget.
 */
#include "toolkit/Panel.h"

#include <QPainter>

namespace tavrel {

Panel::Panel(QWidget* parent, const QString& caption) : QFrame(parent), caption_(caption) {
    // With NoFrame the contents rectangle is the full widget, and paintEvent draws the bevels by
    // hand.
    setFrameStyle(QFrame::NoFrame);
    setAutoFillBackground(true);
}

void Panel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // For a 100 x 50 panel the outer lines run over x 0..98 and y 0..48, and the inner ones over
    // 1..97 and 1..47.
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    // Lowered outer bevel: dark on the top and left, light on the bottom and right.
    painter.setPen(shadow);
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    painter.setPen(light);
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    painter.drawLine(outer.topRight(), outer.bottomRight());
    // Raised inner bevel: the other way round.
    painter.setPen(light);
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(shadow);
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
    if (!caption_.isEmpty()) {
        // The same palette role the style uses for plain text on this background.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, caption_);
    }
}

} // namespace tavrel
