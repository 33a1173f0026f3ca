#include "toolkit/FileListBox.h"

#include "runtime/FileSystem.h"
#include "runtime/FolderReader.h"
#include "runtime/InOutError.h"
#include "toolkit/CaseFolding.h"
#include "toolkit/Guard.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QStyledItemDelegate>

#include <algorithm>
#include <fnmatch.h>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

namespace tavrel {

namespace {

constexpr int LineHeight = 13;

// Fixed line height, whatever the font asks for.
class FixedLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(LineHeight);
        return size;
    }
};

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry's kind as the folder gives it spares a stat per file; only a link, or a file
// system that does not tell, needs one.
bool IsListedFile(const std::string& prefix, const FolderEntry& entry) {
    if (entry.Kind == EntryKind::File)
        return true;
    if (entry.Kind != EntryKind::Link && entry.Kind != EntryKind::Unknown)
        return false;
    return IsRegularFile(prefix + entry.Name);
}

struct Listed {
    std::string Name;
    QString Shown;
};

// The names in `folder` that the list shows, in list order. Each name is decoded once,
// not at every comparison of the sort.
std::vector<Listed> MatchingFiles(const std::string& folder, const std::string& mask) {
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    std::vector<Listed> files;
    for (FolderEntry& entry : ReadFolder(folder)) {
        const char* name = entry.Name.c_str();
        if (name[0] == '.' || ::fnmatch(mask.c_str(), name, FNM_CASEFOLD) != 0)
            continue;
        if (IsListedFile(prefix, entry)) {
            QString shown = QFile::decodeName(name);
            files.push_back({std::move(entry.Name), std::move(shown)});
        }
    }
    std::sort(files.begin(), files.end(), [](const Listed& a, const Listed& b) {
        const int caseless = CompareIgnoringCase(a.Shown, b.Shown);
        return caseless != 0 ? caseless < 0 : a.Name < b.Name;
    });
    return files;
}

} // namespace

bool ListedBefore(const std::string& a, const std::string& b) {
    const int caseless = CompareIgnoringCase(QFile::decodeName(QByteArray::fromStdString(a)),
                                             QFile::decodeName(QByteArray::fromStdString(b)));
    return caseless != 0 ? caseless < 0 : a < b;
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedLineDelegate(this));
    setToolTip(QStringLiteral("Select an HRPT file for decoding"));
    setToolTipDuration(2500);
}

void FileListBox::SetMask(const std::string& mask) {
    const std::string previous = mask_;
    mask_ = mask;
    if (directory_.empty())
        return;
    try {
        ReadFolder(directory_);
    } catch (...) {
        mask_ = previous;
        throw;
    }
}

void FileListBox::SetDirectory(const std::string& folder) {
    ReadFolder(folder);
}

void FileListBox::ReadFolder(const std::string& folder) {
    if (folder.empty())
        throw EInOutError(ErrorInvalidFilename);
    // Read first and change directory last, so a failure leaves everything as it was.
    std::vector<Listed> files = MatchingFiles(folder, mask_);
    SetCurrentDir(folder);
    directory_ = folder;
    clear();
    names_.clear();
    names_.reserve(files.size());
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(files.size()));
    for (Listed& file : files) {
        names_.push_back(std::move(file.Name));
        shown.push_back(std::move(file.Shown));
    }
    // One insertion for the whole list: item by item, Qt looks every new item up in the
    // list so far, which grows as the square of a large folder.
    addItems(shown);
}

QListWidgetItem* FileListBox::At(int index) const {
    QListWidgetItem* found = index >= 0 ? item(index) : nullptr;
    if (found == nullptr)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return found;
}

int FileListBox::Count() const {
    return count();
}

std::string FileListBox::Item(int index) const {
    At(index);
    return names_[static_cast<std::size_t>(index)];
}

std::vector<std::string> FileListBox::Items() const {
    return names_;
}

std::vector<bool> FileListBox::SelectedFlags() const {
    std::vector<bool> flags;
    flags.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        flags.push_back(item(i)->isSelected());
    return flags;
}

void FileListBox::SetSelected(int index, bool selected) {
    At(index)->setSelected(selected);
}

void FileListBox::ClearSelection() {
    clearSelection();
}

std::string FileListBox::FileName() const {
    const QListWidgetItem* current = currentItem();
    if (current == nullptr || !current->isSelected())
        return {};
    const std::string& name = names_[static_cast<std::size_t>(row(current))];
    return directory_.ends_with('/') ? directory_ + name : directory_ + "/" + name;
}

// Every click counts, even one that leaves the selection as it was: the user clicks a
// segment again to see its thumbnail again. The event goes out on release, once the
// selection has settled (a press on a selected entry is only resolved then).
void FileListBox::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    QListWidget::mousePressEvent(event);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    pressed_ = true;
    QListWidget::mouseDoubleClickEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (pressed_) {
        pressed_ = false;
        UserChangedSelection();
    }
}

// Keys count when they move the current entry or change the selection.
void FileListBox::keyPressEvent(QKeyEvent* event) {
    const int currentBefore = currentRow();
    const std::vector<bool> selectionBefore = SelectedFlags();
    QListWidget::keyPressEvent(event);
    if (currentRow() != currentBefore || SelectedFlags() != selectionBefore)
        UserChangedSelection();
}

void FileListBox::UserChangedSelection() {
    // A copy, so the handler may replace OnClick while it runs.
    if (const auto handler = OnClick)
        Guarded(handler);
}

} // namespace tavrel
