#include "toolkit/MessageDialogs.h"

#include "toolkit/CenterOnScreen.h"
#include "toolkit/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tavrel {

namespace {

// A message box centred on the screen rather than on the window, by its final size: the
// box lays itself out only as it is shown, and may settle once more after that.
class CentredBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        CenterOnScreen(*this);
    }
    // The user cannot resize a message box: a new size is its own layout settling.
    void resizeEvent(QResizeEvent* event) override {
        QMessageBox::resizeEvent(event);
        if (isVisible())
            CenterOnScreen(*this);
    }
};

int Run(QMessageBox& box) {
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

} // namespace

void ShowMessage(const QString& text) {
    CentredBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok,
                   QApplication::activeWindow());
    Run(box);
}

void ShowWarning(const QString& text) {
    CentredBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok,
                   QApplication::activeWindow());
    Run(box);
}

bool AskConfirmation(const QString& text) {
    CentredBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                   QApplication::activeWindow());
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    Run(box);
    return box.clickedButton() == yes;
}

} // namespace tavrel
