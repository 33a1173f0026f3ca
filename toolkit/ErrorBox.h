#pragma once

#include <QString>

class QWidget;

namespace tavrel {

// The executable's file name without its folder, cut at its first ".", every character
// after the first in lower case. Computed from the running program, never set.
QString ApplicationTitle();
QString ApplicationTitleFor(const QString& executablePath);

// The message with a full stop added when its last character sorts after ".".
QString ErrorBoxText(const QString& message);

// The central error box: the message, the application title, a stop icon, one "OK",
// modal to every window of the program.
void ShowErrorBox(const QString& message);

} // namespace tavrel
