/*
 * Creates a plain-text label with a fixed geometry and alignment. The parent owns it through Qt's
 * object tree.
 */
#include "toolkit/Label.h"

#include <QLabel>

namespace tavrel {

QLabel* MakeLabel(QWidget* parent, const QRect& geometry, const QString& text,
                  Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    return label;
}

} // namespace tavrel
