/*
 * Helpers shared by the window tests. StartFolder creates a new temporary folder, makes it the
 * working directory and, when destroyed, switches back and deletes the folder with everything in
 * it. ClickRow selects list rows through a real mouse click, SelectedRows reads the selection back
 * as row numbers, and WriteJpeg writes a single-colour JPEG under any file name.
 */
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "tests/support/TestFiles.h"
#include "toolkit/FileListBox.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace tavrel::test {

StartFolder::StartFolder() : previous_(GetCurrentDir()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-win-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX part in place, so it needs a writable buffer ending in a null
    // byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    created_ = buffer.data();
    SetCurrentDir(created_);
    // Read back from the working directory, so tests compare against the same form of the path
    // that the program sees.
    path_ = GetCurrentDir();
}

StartFolder::~StartFolder() {
    std::error_code ignored;
    // Errors are swallowed because a destructor must not throw, and deletion must still go ahead.
    try {
        SetCurrentDir(previous_);
    } catch (...) {
    }
    // Owner permissions are added to every entry first, so files and folders a test made
    // unreadable do not stop remove_all.
    for (auto it = std::filesystem::recursive_directory_iterator(created_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(created_, ignored);
}

void ClickRow(FileListBox& list, int row, Qt::KeyboardModifiers modifiers) {
    // Clicks the row's centre on the viewport, so the selection changes through the same mouse
    // handling a user triggers, with Shift or Ctrl extending or toggling it.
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
    // Quality 95 keeps the colours close to the fill colour that the tests check.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", 95))
        throw std::runtime_error("cannot encode a JPEG");
    WriteFile(path, bytes.toStdString());
}

} // namespace tavrel::test
