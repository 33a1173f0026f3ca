#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace tavrel::test {

// What a modal message box showed.
struct SeenDialog {
    QString Title;
    QString Text;
    QString Shown; // the text as the box shows it (see ShownText)
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
    QString DefaultButton;
    QString EscapeButton;
    bool ApplicationModal = false;
};

// Answers the modal message boxes that open while it lives, in order: each answer is
// a button's text to click, or "Escape" to press the Escape key. Without an answer left
// it presses the box's escape or default button.
class DialogAnswerer final : public QObject {
public:
    explicit DialogAnswerer(std::deque<QString> answers = {});
    std::vector<SeenDialog> Seen;
    // The texts of the error boxes among those seen.
    QStringList ErrorTexts() const;
    // Runs while a box is open, after it was recorded and before it is answered: a test
    // can change the world between a question and its answer.
    std::function<void(const SeenDialog&)> BeforeAnswer;

private:
    void Poll();
    std::deque<QString> answers_;
    QTimer timer_;
};

// The text a label shows: what it holds, or, where Qt takes that for markup, the text
// of the document the markup makes (tags gone, entities resolved, line feeds as blanks).
QString ShownText(const QLabel& label);

} // namespace tavrel::test
