#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tavrel {
class FileListBox;
}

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

// A fresh start-up folder that is the working directory while it lives.
class StartFolder final {
public:
    StartFolder();
    ~StartFolder();
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;

    // The folder as the system reports it (symbolic links resolved).
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string previous_;
    std::string path_;
    std::string created_;
};

// The text a label shows: what it holds, or, where Qt takes that for markup, the text
// of the document the markup makes (tags gone, entities resolved, line feeds as blanks).
QString ShownText(const QLabel& label);

// A user's click on a row of the list.
void ClickRow(FileListBox& list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The rows of the list that are selected, in order.
std::vector<int> SelectedRows(const FileListBox& list);

// A JPEG of the given size and colour written by Qt's image writer.
void WriteJpeg(const std::string& path, int width, int height, const QColor& color);

} // namespace tavrel::test
