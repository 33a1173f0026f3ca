#pragma once

#include <QString>

class QWidget;

namespace tavrel {

// The plain message box: application title, the text, no icon, one "OK".
void ShowMessage(const QString& text);

// "Warning", exclamation icon, one "OK".
void ShowWarning(const QString& text);

// "Confirm", question icon, "&Yes" (default) and "&No" (Escape). True only for "&Yes".
bool AskConfirmation(const QString& text);

} // namespace tavrel
