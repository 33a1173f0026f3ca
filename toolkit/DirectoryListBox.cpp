/*
 * Shows the current folder as a column of lines: the root, each level of its path, then its
 * sub-folders one level deeper. Each line carries its full path as bytes in Qt::UserRole and its
 * depth in DepthRole, and IndentDelegate reads that depth to indent the line. SetDirectory moves
 * the working directory, lets the linked file list read the new folder, rebuilds the lines, then
 * emits Entered and calls OnChange. A double-click or Enter runs EnterLine, which passes the
 * line's path to SetDirectory inside Guarded.
 */
#include "toolkit/DirectoryListBox.h"

#include "runtime/FileSystem.h"
#include "runtime/FolderReader.h"
#include "runtime/InOutError.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Guard.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace tavrel {

namespace {

// Also the icon size, so each icon fills its line.
constexpr int LineHeight = 16;
constexpr int IndentPerLevel = 8;
// Qt::UserRole already holds the line's path, so the depth needs a role of its own.
constexpr int DepthRole = Qt::UserRole + 1;

// Draws each line indented by its depth, at a fixed line height.
class IndentDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Only the drawing rectangle moves right: at depth 3 the text starts 24 pixels in.
        QStyleOptionViewItem shifted = option;
        shifted.rect.setLeft(option.rect.left() + Indent(index));
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width grows by the same indent, so scrolling reaches the end of an indented name;
        // the height ignores the font.
        size.setWidth(size.width() + Indent(index));
        size.setHeight(LineHeight);
        return size;
    }

private:
    static int Indent(const QModelIndex& index) {
        // A line without DepthRole reads as depth 0 and is not indented.
        return index.data(DepthRole).toInt() * IndentPerLevel;
    }
};

// The folder's visible sub-folders in list order; an unreadable folder has none to show.
std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> names;
    std::vector<FolderEntry> entries;
    try {
        entries = ReadFolder(folder);
    } catch (const EInOutError&) {
        // Only EInOutError is swallowed; any other exception reaches the caller.
        return names;
    }
    // For "/" the prefix stays "/", so a sub-folder becomes "/usr", not "//usr".
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    for (FolderEntry& entry : entries) {
        // Every name starting with "." is dropped, "." and ".." among them.
        if (!entry.Name.starts_with('.') && DirectoryExists(prefix + entry.Name))
            names.push_back(std::move(entry.Name));
    }
    std::sort(names.begin(), names.end(), ListedBefore);
    return names;
}

} // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListWidget(parent), directory_(CurrentDirOrRoot()) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentDelegate(this));
    setIconSize(QSize(LineHeight, LineHeight));
    Fill();
}

void DirectoryListBox::SetFileList(FileListBox* files) {
    files_ = files;
    // The pointer is stored before the read, so it stays even when the read throws.
    if (files_ != nullptr)
        files_->SetDirectory(directory_);
}

void DirectoryListBox::SetDirectory(const std::string& folder) {
    // This compares the text as given; another spelling of the same folder is caught further down,
    // once entered.
    if (folder.empty() || folder == directory_)
        return;
    const std::string previous = directory_;
    // A failure here throws before anything has changed; directory_, the lines and the file list
    // stay as they were.
    SetCurrentDir(folder);
    std::string entered;
    try {
        // What GetCurrentDir reports after the move, not the text passed in, becomes the folder
        // shown.
        entered = GetCurrentDir();
        if (entered != previous && files_ != nullptr)
            files_->SetDirectory(entered);
    } catch (...) {
        // Back where we were: the browser did not move.
        try {
            // An error while moving back is swallowed, so the caller gets the first error, not
            // this one.
            SetCurrentDir(previous);
        } catch (const EInOutError&) {
        }
        throw;
    }
    // The same folder under another spelling: nothing is refilled and no event runs.
    if (entered == previous)
        return;
    directory_ = entered;
    Fill();
    emit Entered(directory_);
    // The callback is copied first, so a handler that replaces OnChange does not destroy the
    // function while it is running.
    if (const auto change = OnChange)
        change();
}

// For "/usr/lib": "/" at depth 0, "usr" (path "/usr") at 1, "lib" (path "/usr/lib") at 2, then
// sub-folders at 3. A doubled "/" yields an empty part and no line.
void DirectoryListBox::Fill() {
    clear();
    AddLine("/", "/", 0, false);
    int depth = 0;
    for (std::size_t start = 1; start < directory_.size();) {
        std::size_t end = directory_.find('/', start);
        if (end == std::string::npos)
            end = directory_.size();
        if (end > start)
            AddLine(directory_.substr(0, end), directory_.substr(start, end - start), ++depth,
                    false);
        start = end + 1;
    }
    // The last path line, the current folder itself, taken before any sub-folder is added.
    const int currentLine = count() - 1;
    const std::string prefix = directory_.ends_with('/') ? directory_ : directory_ + "/";
    for (const std::string& name : SubFolders(directory_))
        AddLine(prefix + name, name, depth + 1, true);
    setCurrentRow(currentLine);
    scrollToItem(item(currentLine));
}

void DirectoryListBox::AddLine(const std::string& path, const std::string& name, int depth,
                               bool sub) {
    // A drive icon for the root, open folders for the path levels, closed folders for sub-folders.
    const QStyle::StandardPixmap icon = sub          ? QStyle::SP_DirClosedIcon
                                        : depth == 0 ? QStyle::SP_DriveHDIcon
                                                     : QStyle::SP_DirOpenIcon;
    auto* line = new QListWidgetItem(style()->standardIcon(icon),
                                     QFile::decodeName(QByteArray::fromStdString(name)), this);
    line->setData(Qt::UserRole, QByteArray::fromStdString(path));
    line->setData(DepthRole, depth);
}

std::string DirectoryListBox::LinePath(int row) const {
    // A negative or out-of-range row gives an empty path.
    const QListWidgetItem* line = row >= 0 ? item(row) : nullptr;
    return line != nullptr ? line->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

void DirectoryListBox::EnterLine(int row) {
    const std::string path = LinePath(row);
    // An empty path, from no current row, enters nothing.
    if (!path.empty())
        Guarded([this, &path] { SetDirectory(path); });
}

void DirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // Other buttons, and clicks below the last line, keep QListWidget's handling.
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QListWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    setCurrentRow(index.row());
    EnterLine(index.row());
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
    // All other keys keep QListWidget's handling, arrows moving the highlight among them.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QListWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    EnterLine(currentRow());
}

} // namespace tavrel
