#pragma once

#include "runtime/MountInfo.h"

#include <QColor>
#include <QComboBox>

#include <map>
#include <string>
#include <vector>

namespace tavrel {

class DirectoryListBox;

// The drive selector: lists the volumes, starts on the working directory's, and moves the
// folder list to a chosen volume's current folder (the last folder entered on it this
// run, else its mount path).
class DriveComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    // Links the folder list: every folder it enters shows its volume here.
    void SetDirList(DirectoryListBox* dirs);
    // Replaces the volumes listed (MountedVolumes() at creation).
    void SetVolumes(std::vector<Volume> volumes);
    const std::vector<Volume>& Volumes() const { return volumes_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FolderEntered(const std::string& folder);
    void ShowVolumeOf(const std::string& folder);
    void UserChoseDrive(int index);
    int IndexOfVolumeHolding(const std::string& folder) const;

    DirectoryListBox* dirs_ = nullptr;
    std::vector<Volume> volumes_;
    std::map<std::string, std::string> currentFolders_;
    bool programChange_ = false;
};

} // namespace tavrel
