#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "tests/support/TestFiles.h"
#include "toolkit/FileListBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace tavrel::test {

QStringList DialogAnswerer::ErrorTexts() const {
    QStringList texts;
    for (const auto& seen : Seen)
        if (seen.Icon == QMessageBox::Critical)
            texts << seen.Text;
    return texts;
}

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
    if (BeforeAnswer)
        BeforeAnswer(seen);

    QString answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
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
    box->buttons().first()->click();
}

StartFolder::StartFolder() : previous_(GetCurrentDir()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-win-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    created_ = buffer.data();
    SetCurrentDir(created_);
    path_ = GetCurrentDir();
}

StartFolder::~StartFolder() {
    std::error_code ignored;
    try {
        SetCurrentDir(previous_);
    } catch (...) {
    }
    for (auto it = std::filesystem::recursive_directory_iterator(created_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(created_, ignored);
}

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

void ClickRow(FileListBox& list, int row, Qt::KeyboardModifiers modifiers) {
    const QRect rect = list.visualRect(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, rect.center());
}

std::vector<int> SelectedRows(const FileListBox& list) {
    std::vector<int> rows;
    const std::vector<bool> flags = list.SelectedFlags();
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            rows.push_back(static_cast<int>(i));
    return rows;
}

void WriteJpeg(const std::string& path, int width, int height, const QColor& color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    // Encoded in memory and written by its bytes, so any file name will do.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", 95))
        throw std::runtime_error("cannot encode a JPEG");
    WriteFile(path, bytes.toStdString());
}

} // namespace tavrel::test
