#pragma once

#include <QColor>
#include <QFile>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <string>

namespace tavrel::inspector {

// Problems are told in this red, in the table and on the lines below it.
inline const QColor ProblemColor(192, 0, 0);

// A byte string of the core (a file name, a path, a line of text) as the window shows it.
inline QString Decoded(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

// Sets the colour of a widget's text. A palette set anew draws the widget again, even in
// the same colours: an unchanged colour is left alone.
inline void SetTextColor(QWidget& widget, const QColor& color) {
    if (widget.palette().color(QPalette::WindowText) == color)
        return;
    QPalette colors = widget.palette();
    colors.setColor(QPalette::WindowText, color);
    widget.setPalette(colors);
}

} // namespace tavrel::inspector
