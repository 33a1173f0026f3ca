#pragma once

#include "tests/support/CacheHome.h"
#include "tests/support/Dialogs.h"

#include <QColor>

#include <string>
#include <vector>

namespace tavrel {
class FileListBox;
}

namespace tavrel::test {

// A fresh start-up folder that is the working directory while it lives, and a report cache
// of its own (XDG_CACHE_HOME) for the test.
class StartFolder final {
public:
    StartFolder();
    ~StartFolder();
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;

    // The folder as the system reports it (symbolic links resolved).
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const CacheHome& Cache() const { return cache_; }

private:
    CacheHome cache_;
    std::string previous_;
    std::string path_;
    std::string created_;
};

// A user's click on a row of the list.
void ClickRow(FileListBox& list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The rows of the list that are selected, in order.
std::vector<int> SelectedRows(const FileListBox& list);

// A JPEG of the given size and colour written by Qt's image writer.
void WriteJpeg(const std::string& path, int width, int height, const QColor& color);

} // namespace tavrel::test
