#include "toolkit/MessageDialogs.h"

#include "toolkit/CenterOnScreen.h"
#include "toolkit/ErrorBox.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

namespace tavrel {

namespace {

// Centres a message box again as it is shown and whenever its size changes while shown:
// the box lays itself out only as it is shown, and may settle once more after that. The user
// cannot resize a message box, so every such change is the box's own.
class FinalSizeCentring final : public QObject {
public:
    explicit FinalSizeCentring(QMessageBox& box) : QObject(&box), box_(box) {
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool sized = event->type() == QEvent::Show || event->type() == QEvent::Resize;
        if (watched == &box_ && sized && box_.isVisible())
            CenterOnScreen(box_);
        return false;
    }

private:
    QMessageBox& box_;
};

// Modal, centred on the screen rather than on the window, by its final size.
int Run(QMessageBox& box) {
    box.setWindowModality(Qt::ApplicationModal);
    box.adjustSize();
    CenterOnScreen(box);
    new FinalSizeCentring(box); // owned by the box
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
