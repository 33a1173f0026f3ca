#include "toolkit/MessageDialogs.h"

#include "toolkit/CenterOnScreen.h"
#include "toolkit/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tavrel {

namespace {

// Modal, centred on the screen rather than on the window.
int Run(QMessageBox& box) {
    box.setWindowModality(Qt::ApplicationModal);
    box.adjustSize();
    CenterOnScreen(box);
    return box.exec();
}

} // namespace

void ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    Run(box);
}

void ShowWarning(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    Run(box);
}

bool AskConfirmation(const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    Run(box);
    return box.clickedButton() == yes;
}

} // namespace tavrel
