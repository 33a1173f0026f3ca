#include "toolkit/DriveComboBox.h"

#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/Guard.h"

#include <QFile>
#include <QStylePainter>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>
#include <sys/statvfs.h>

namespace tavrel {

namespace {

constexpr std::string_view PseudoFileSystems[] = {
    "proc",    "sysfs",  "tmpfs",       "devtmpfs",   "devpts",        "cgroup",
    "cgroup2", "mqueue", "debugfs",     "tracefs",    "securityfs",    "pstore",
    "bpf",     "autofs", "hugetlbfs",   "configfs",   "fusectl",       "binfmt_misc",
    "nsfs",    "ramfs",  "efivarfs",    "rpc_pipefs", "selinuxfs",     "devfs",
    "nfsd",    "rootfs", "fuse.portal", "fuse.lxcfs", "fuse.snapfuse", "fuse.gvfsd-fuse"};

constexpr std::array<std::string_view, 4> SystemTrees = {"/proc", "/sys", "/dev", "/run"};

bool IsUnder(const std::string& path, std::string_view tree) {
    return path.starts_with(tree) && (path.size() == tree.size() || path[tree.size()] == '/');
}

bool IsBrowsable(const std::string& mountPath, const std::string& type) {
    if (mountPath == "/")
        return true;
    if (std::find(std::begin(PseudoFileSystems), std::end(PseudoFileSystems), type) !=
        std::end(PseudoFileSystems))
        return false;
    // Container layers and snap packages are mounts of the system's own.
    if (type == "overlay" || (type == "squashfs" && IsUnder(mountPath, "/snap")))
        return false;
    return std::none_of(SystemTrees.begin(), SystemTrees.end(),
                        [&](std::string_view tree) { return IsUnder(mountPath, tree); });
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// mountinfo writes a blank, tab, line feed and backslash as \040, \011, \012, \134.
std::string UnescapeOctal(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) &&
            IsOctal(text[i + 2]) && IsOctal(text[i + 3])) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The by-label links write unsafe characters as \xNN.
std::string UnescapeHex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    return real ? std::string(real.get()) : path;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool HoldsSomething(const std::string& mountPath) {
    struct statvfs st {};
    return DirectoryExists(mountPath) && ::statvfs(mountPath.c_str(), &st) == 0 && st.f_blocks > 0;
}

} // namespace

std::vector<Volume> VolumesFromMountInfo(const std::string& mountInfo) {
    // By mount path, so that a later mount on the same path hides the earlier one.
    std::map<std::string, Volume> mounts;
    std::istringstream lines(mountInfo);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        const std::vector<std::string> field{std::istream_iterator<std::string>(fields),
                                             std::istream_iterator<std::string>()};
        const auto separator = std::find(field.begin(), field.end(), "-");
        if (field.size() < 5 || separator == field.end() || field.end() - separator < 3 ||
            separator - field.begin() < 6)
            continue;
        const std::string mountPath = UnescapeOctal(field[4]);
        const std::string& type = *(separator + 1);
        if (!mountPath.starts_with('/'))
            continue;
        if (IsBrowsable(mountPath, type))
            mounts[mountPath] = Volume{mountPath, {}, UnescapeOctal(*(separator + 2))};
        else
            mounts.erase(mountPath);
    }
    std::vector<Volume> volumes;
    const auto root = mounts.find("/");
    volumes.push_back(root != mounts.end() ? root->second : Volume{"/", {}, {}});
    for (const auto& [path, volume] : mounts) {
        if (path != "/")
            volumes.push_back(volume);
    }
    return volumes;
}

void AddVolumeLabels(std::vector<Volume>& volumes, const std::string& byLabelFolder) {
    std::map<std::string, std::string> labelOfDevice;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(byLabelFolder.c_str()));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            labelOfDevice[RealPath(byLabelFolder + "/" + name)] = UnescapeHex(name);
    }
    for (Volume& volume : volumes) {
        if (volume.Device.empty())
            continue;
        const auto found = labelOfDevice.find(RealPath(volume.Device));
        if (found != labelOfDevice.end())
            volume.Name = found->second;
    }
}

std::vector<Volume> MountedVolumes() {
    std::ifstream in("/proc/self/mountinfo");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Volume> volumes = VolumesFromMountInfo(text);
    // Drives that are not ready (nothing in them) stay out; "/" always stays.
    volumes.erase(std::remove_if(volumes.begin() + 1, volumes.end(),
                                 [](const Volume& v) { return !HoldsSomething(v.MountPath); }),
                  volumes.end());
    AddVolumeLabels(volumes);
    return volumes;
}

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::activated, this, &DriveComboBox::UserChoseDrive);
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
    ShowVolumeOf(dirs_ != nullptr ? dirs_->Directory() : CurrentDirOrRoot());
}

void DriveComboBox::SetDirList(DirectoryListBox* dirs) {
    dirs_ = dirs;
    if (dirs_ == nullptr)
        return;
    dirs_->OnEntered = [this, chained = dirs_->OnEntered](const std::string& folder) {
        FolderEntered(folder);
        if (chained)
            chained(folder);
    };
    FolderEntered(dirs_->Directory());
}

std::string DriveComboBox::Drive() const {
    const int index = currentIndex();
    return index >= 0 && static_cast<std::size_t>(index) < volumes_.size()
               ? volumes_[static_cast<std::size_t>(index)].MountPath
               : std::string();
}

void DriveComboBox::SetColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::Base, color);
    setPalette(colors);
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
    if (hasFocus()) {
        option.state |= QStyle::State_Selected;
        painter.fillRect(field, palette().color(QPalette::Highlight));
        option.palette.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

QColor DriveComboBox::Color() const {
    return palette().color(QPalette::Base);
}

int DriveComboBox::IndexOfVolumeHolding(const std::string& folder) const {
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < volumes_.size(); ++i) {
        const std::string& mount = volumes_[i].MountPath;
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
    ShowVolumeOf(dirs_->Directory());
}

} // namespace tavrel
