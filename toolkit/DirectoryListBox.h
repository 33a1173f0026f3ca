#pragma once

#include <QColor>
#include <QListWidget>

#include <functional>
#include <string>

namespace tavrel {

class FileListBox;

// The folder list: the current folder's path one level a line from "/", then its
// sub-folders (hidden ones left out) sorted without regard to case. A click moves the
// highlight; a double-click or Enter enters the folder.
class DirectoryListBox final : public QListWidget {
    Q_OBJECT
public:
    // Starts on the working directory, raising no change event.
    explicit DirectoryListBox(QWidget* parent = nullptr);

    // Links the file list and lets it read the folder shown. Throws EInOutError when it
    // cannot; the link stays.
    void SetFileList(FileListBox* files);

    const std::string& Directory() const { return directory_; }

    // Empty text or the folder already shown: nothing. Another folder: enter it, make it
    // the working directory, let the file list read it, then OnChange once. A folder that
    // cannot be entered throws EInOutError and changes nothing. An error from OnChange
    // propagates to the caller after the browser has moved.
    void SetDirectory(const std::string& folder);

    // The folder a line stands for: the path down to a level line, or the current folder
    // and a sub-folder's name. Empty outside the list.
    std::string LinePath(int row) const;

    // The change event: runs after every change of folder, by the user or the program. A
    // plain callback rather than a signal, because its errors go to whoever moved the
    // browser.
    std::function<void()> OnChange;

signals:
    // Every folder entered, before OnChange (the drive selector shows its volume).
    void Entered(const std::string& folder);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();
    void AddLine(const std::string& path, const std::string& name, int depth, bool sub);
    void EnterLine(int row);

    FileListBox* files_ = nullptr;
    std::string directory_;
};

} // namespace tavrel
