/*
 * Builds the error box's title from the running executable's name and its text from the message,
 * then shows the box and blocks until OK.
 */
#include "toolkit/ErrorBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace tavrel {

QString ApplicationTitleFor(const QString& executablePath) {
    // "TAVREL.tar.gz" gives "Tavrel": the name is cut at the first dot and all but its first
    // letter lowered. An empty name gives an empty title.
    QString name = QFileInfo(executablePath).fileName();
    const auto dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    return ApplicationTitleFor(QCoreApplication::applicationFilePath());
}

QString ErrorBoxText(const QString& message) {
    // Compared by character code: "File not found" gets a full stop; one ending in ")" or "."
    // keeps its ending.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message),
                    QMessageBox::Ok, QApplication::activeWindow());
    // Messages carry paths, which are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    // exec blocks until the box is closed; without an active window the box has no parent.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace tavrel
