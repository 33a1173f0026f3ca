#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace tavrel {

// A label owned by `parent`. Texts carry file and folder names, which are shown as they
// are, never as markup.
QLabel* MakeLabel(QWidget* parent, const QRect& geometry, const QString& text,
                  Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop);

} // namespace tavrel
