/*
 * Keeps volumes_ index for index with the combo's items and follows the folder list through its
 * Entered signal. FolderEntered records the folder as the current folder of the volume that holds
 * it, in currentFolders_ keyed by mount path, and selects that volume. A user's choice moves the
 * folder list to that volume's remembered folder. programChange_ is set while the program changes
 * the items or the selection, and UserChoseDrive ignores activations raised meanwhile.
 */
#include "toolkit/DriveComboBox.h"

#include "runtime/FileSystem.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/Guard.h"

#include <QFile>
#include <QStylePainter>

#include <algorithm>

namespace tavrel {

namespace {

bool IsUnder(const std::string& path, const std::string& tree) {
    // "/mnt/a" holds "/mnt/a" and "/mnt/a/b", but not "/mnt/ab".
    return path.starts_with(tree) && (path.size() == tree.size() || path[tree.size()] == '/');
}

} // namespace

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::activated, this, &DriveComboBox::UserChoseDrive);
    // The working directory's folder is recorded for its volume, which is also selected.
    SetVolumes(MountedVolumes());
    FolderEntered(CurrentDirOrRoot());
}

void DriveComboBox::SetVolumes(std::vector<Volume> volumes) {
    volumes_ = std::move(volumes);
    programChange_ = true;
    clear();
    for (const Volume& volume : volumes_) {
        QString text = QFile::decodeName(QByteArray::fromStdString(volume.MountPath));
        if (!volume.Name.empty())
            text += " [" + QFile::decodeName(QByteArray::fromStdString(volume.Name)) + "]";
        addItem(text);
    }
    programChange_ = false;
    // A refill loses the selection; this selects the volume of the folder shown again.
    ShowVolumeOf(dirs_ != nullptr ? dirs_->Directory() : CurrentDirOrRoot());
}

void DriveComboBox::SetDirList(DirectoryListBox* dirs) {
    dirs_ = dirs;
    if (dirs_ == nullptr)
        return;
    connect(dirs_, &DirectoryListBox::Entered, this, &DriveComboBox::FolderEntered);
    // The linked list's folder is recorded and shown at once, not only at its next change.
    FolderEntered(dirs_->Directory());
}

// The text field is painted flat in the background colour, as an edit field would be: styles
// shade a closed combo's face, which would hide the colour that marks a mode.
void DriveComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.fillRect(field, palette().color(QPalette::Base));
    // With focus, the field is painted in the highlight colour and the label switches to
    // highlighted text.
    if (hasFocus()) {
        option.state |= QStyle::State_Selected;
        painter.fillRect(field, palette().color(QPalette::Highlight));
        option.palette.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// The longest mount path that holds the folder wins. "/" and "/home" both hold "/home/x"; "/home"
// is longer, so it is chosen. With no match the result is -1.
int DriveComboBox::IndexOfVolumeHolding(const std::string& folder) const {
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        const std::string& mount = volumes_[i].MountPath;
        // "/" is tested apart: for "/x", IsUnder would need "/" at index 1.
        const bool holds = mount == "/" ? folder.starts_with('/') : IsUnder(folder, mount);
        if (holds && (best < 0 || mount.size() > bestLength)) {
            best = static_cast<int>(i);
            bestLength = mount.size();
        }
    }
    return best;
}

void DriveComboBox::ShowVolumeOf(const std::string& folder) {
    programChange_ = true;
    // An index of -1 leaves no volume selected.
    setCurrentIndex(IndexOfVolumeHolding(folder));
    programChange_ = false;
}

void DriveComboBox::FolderEntered(const std::string& folder) {
    const int index = IndexOfVolumeHolding(folder);
    if (index >= 0)
        currentFolders_[volumes_[static_cast<std::size_t>(index)].MountPath] = folder;
    ShowVolumeOf(folder);
}

void DriveComboBox::UserChoseDrive(int index) {
    if (programChange_ || dirs_ == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= volumes_.size())
        return;
    const std::string& mount = volumes_[static_cast<std::size_t>(index)].MountPath;
    const auto remembered = currentFolders_.find(mount);
    // Without a folder entered on it this run, the volume opens at its mount path.
    const std::string target = remembered != currentFolders_.end() ? remembered->second : mount;
    Guarded([this, &target] {
        try {
            dirs_->SetDirectory(target);
        } catch (...) {
            // The error box shows over the volume of the folder still shown.
            ShowVolumeOf(dirs_->Directory());
            throw;
        }
    });
    // Runs after success or failure: the selection follows the folder actually shown.
    ShowVolumeOf(dirs_->Directory());
}

} // namespace tavrel
