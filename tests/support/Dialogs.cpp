/*
 * A timer polls every 5 ms for the active modal QMessageBox. Each box is recorded once, with its
 * texts, icon, buttons and modality, and is then answered with the next button text from a queue.
 * ErrorTexts keeps the texts of records with the Critical icon, and ShownText gives the plain text
 * a label displays.
 */
#include "tests/support/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <utility>

namespace tavrel::test {

QStringList DialogAnswerer::ErrorTexts() const {
    QStringList texts;
    for (const auto& seen : Seen)
        if (seen.Icon == QMessageBox::Critical)
            texts << seen.Text;
    return texts;
}

// The timer is a member, so polling stops when the answerer is destroyed.
DialogAnswerer::DialogAnswerer(std::deque<QString> answers) : answers_(std::move(answers)) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &DialogAnswerer::Poll);
    timer_.start();
}

void DialogAnswerer::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box may open at the address of one answered before, so mark each one answered.
    if (box == nullptr || !box->isVisible() || box->property("answered").toBool())
        return;
    box->setProperty("answered", true);
    SeenDialog seen;
    seen.Title = box->windowTitle();
    seen.Text = box->text();
    // The label with this internal name holds the text as displayed, which differs from text()
    // when it is markup.
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        seen.Shown = ShownText(*label);
    seen.Icon = box->icon();
    for (QAbstractButton* button : box->buttons())
        seen.Buttons << button->text();
    if (box->defaultButton() != nullptr)
        seen.DefaultButton = box->defaultButton()->text();
    if (box->escapeButton() != nullptr)
        seen.EscapeButton = box->escapeButton()->text();
    seen.ApplicationModal = box->windowModality() == Qt::ApplicationModal;
    Seen.push_back(seen);
    // BeforeAnswer gets each record while its box is still open.
    if (BeforeAnswer)
        BeforeAnswer(seen);

    QString answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    // An empty queue or "Escape" presses Escape; if the box is still visible, its default button
    // is clicked, or else its first button.
    if (answer == QLatin1String("Escape") || answer.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Escape);
        if (box->isVisible() && box->defaultButton() != nullptr)
            box->defaultButton()->click();
        else if (box->isVisible() && !box->buttons().isEmpty())
            box->buttons().first()->click();
        return;
    }
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == answer) {
            button->click();
            return;
        }
    }
    // When no button's text matches the answer, the first button is clicked.
    box->buttons().first()->click();
}

// Markup is decided as for a label: RichText, or AutoText that mightBeRichText; such text goes
// through QTextDocument, so "<b>Hi</b>" gives "Hi".
QString ShownText(const QLabel& label) {
    const Qt::TextFormat format = label.textFormat();
    const bool markup =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!markup)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

} // namespace tavrel::test
