#include "toolkit/FileListBox.h"

#include "runtime/FileSystem.h"
#include "runtime/FolderReader.h"
#include "runtime/InOutError.h"
#include "toolkit/CaseFolding.h"

#include <QAbstractListModel>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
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

// The listing: names as bytes and as shown, row for row. Read-only to everyone else.
class FileListBox::Names final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(names_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
            return {};
        return shown_[static_cast<std::size_t>(index.row())];
    }

    void Replace(std::vector<Listed> files) {
        beginResetModel();
        names_.clear();
        shown_.clear();
        names_.reserve(files.size());
        shown_.reserve(files.size());
        for (Listed& file : files) {
            names_.push_back(std::move(file.Name));
            shown_.push_back(std::move(file.Shown));
        }
        endResetModel();
    }

    const std::vector<std::string>& Bytes() const { return names_; }

private:
    std::vector<std::string> names_;
    std::vector<QString> shown_;
};

bool ListedBefore(const std::string& a, const std::string& b) {
    const int caseless = CompareIgnoringCase(QFile::decodeName(QByteArray::fromStdString(a)),
                                             QFile::decodeName(QByteArray::fromStdString(b)));
    return caseless != 0 ? caseless < 0 : a < b;
}

FileListBox::FileListBox(QWidget* parent) : QListView(parent), names_(new Names(this)) {
    QListView::setModel(names_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setItemDelegate(new FixedLineDelegate(this));
    setToolTip(QStringLiteral("Select an HRPT file for decoding"));
    setToolTipDuration(2500);
}

FileListBox::~FileListBox() = default;

void FileListBox::setModel(QAbstractItemModel* model) {
    if (model == names_)
        QListView::setModel(model);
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
    names_->Replace(std::move(files));
}

void FileListBox::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

int FileListBox::Count() const {
    return names_->rowCount();
}

std::string FileListBox::Item(int index) const {
    CheckIndex(index);
    return names_->Bytes()[static_cast<std::size_t>(index)];
}

const std::vector<std::string>& FileListBox::Items() const {
    return names_->Bytes();
}

int FileListBox::CurrentRow() const {
    return currentIndex().row();
}

std::vector<bool> FileListBox::SelectedFlags() const {
    std::vector<bool> flags(static_cast<std::size_t>(Count()), false);
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        flags[static_cast<std::size_t>(index.row())] = true;
    return flags;
}

void FileListBox::SetSelected(int index, bool selected) {
    CheckIndex(index);
    selectionModel()->select(names_->index(index), selected ? QItemSelectionModel::Select
                                                            : QItemSelectionModel::Deselect);
}

void FileListBox::ClearSelection() {
    clearSelection();
}

std::string FileListBox::FileName() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()->isSelected(current))
        return {};
    const std::string& name = names_->Bytes()[static_cast<std::size_t>(current.row())];
    return directory_.ends_with('/') ? directory_ + name : directory_ + "/" + name;
}

// Every click counts, even one that leaves the selection as it was: the user clicks a
// segment again to see its thumbnail again. The event goes out on release, once the
// selection has settled (a press on a selected entry is only resolved then).
void FileListBox::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    QListView::mousePressEvent(event);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    pressed_ = true;
    QListView::mouseDoubleClickEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (pressed_) {
        pressed_ = false;
        emit Click();
    }
}

// Keys count when they move the current entry or change the selection.
void FileListBox::keyPressEvent(QKeyEvent* event) {
    const int currentBefore = CurrentRow();
    const std::vector<bool> selectionBefore = SelectedFlags();
    QListView::keyPressEvent(event);
    if (CurrentRow() != currentBefore || SelectedFlags() != selectionBefore)
        emit Click();
}

} // namespace tavrel
