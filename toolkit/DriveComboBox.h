#pragma once

#include <QColor>
#include <QComboBox>

#include <map>
#include <string>
#include <vector>

namespace tavrel {

class DirectoryListBox;

// A mounted volume a user would browse.
struct Volume {
    std::string MountPath;
    std::string Name; // the volume's label, or empty
};

// The volumes in the text of /proc/self/mountinfo: real file systems only, no pseudo or
std::vector<Volume> VolumesFromMountInfo(const std::string& mountInfo);
std::vector<Volume> MountedVolumes();

// The drive selector: lists the volumes, starts on the working directory's, and moves the
// folder list to a chosen volume's current folder (the last folder entered on it this
// run, else its mount path).
class DriveComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit DriveComboBox(QWidget* parent = nullptr);

    void SetDirList(DirectoryListBox* dirs);
    // Mount path of the volume shown.
    std::string Drive() const;
    void SetColor(const QColor& color);

private:
    void FolderEntered(const std::string& folder);
    void UserChoseDrive(int index);
    int IndexOfVolumeHolding(const std::string& folder) const;

    DirectoryListBox* dirs_ = nullptr;
    std::vector<Volume> volumes_;
    std::map<std::string, std::string> currentFolders_;
    bool programChange_ = false;
};

} // namespace tavrel
