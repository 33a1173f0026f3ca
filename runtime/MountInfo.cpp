/*
 * Lists the volumes a user would browse from /proc/self/mountinfo, in three passes that
 * MountedVolumes runs in order. VolumesFromMountInfo parses the text and filters lines by mount
 * path and type. KeepReadyVolumes then drops empty local volumes, and AddVolumeLabels names
 * volumes after their by-label links. Each pass keeps "/" first. The two later passes skip every
 * type that MayBlock reports, so no network server is asked. The parsing works on text alone, so
 * any mountinfo text can be fed to it.
 */
#include "runtime/MountInfo.h"

#include "runtime/FileSystem.h"
#include "runtime/FolderReader.h"
#include "runtime/InOutError.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>
#include <sys/statvfs.h>

namespace tavrel {

namespace {

// Types are matched as whole names. Any type not listed here, such as a fuse. type not named,
// stays browsable.
constexpr std::string_view PseudoFileSystems[] = {
    "proc",   "sysfs",       "devtmpfs",   "devpts",        "cgroup",         "cgroup2",
    "mqueue", "debugfs",     "tracefs",    "securityfs",    "pstore",         "bpf",
    "autofs", "hugetlbfs",   "configfs",   "fusectl",       "binfmt_misc",    "nsfs",
    "ramfs",  "efivarfs",    "rpc_pipefs", "selinuxfs",     "devfs",          "nfsd",
    "rootfs", "fuse.portal", "fuse.lxcfs", "fuse.snapfuse", "fuse.gvfsd-fuse"};

constexpr std::string_view NetworkFileSystems[] = {
    "nfs",  "nfs4",      "cifs",   "smb3", "smbfs", "ncpfs", "afs",      "coda", "9p",
    "ceph", "glusterfs", "lustre", "gfs2", "ocfs2", "davfs", "orangefs", "fuse", "pvfs2"};

// Trees are matched by IsUnder as whole path components.
constexpr std::array<std::string_view, 4> SystemTrees = {"/proc", "/sys", "/dev", "/run"};

template <std::size_t N> bool IsOneOf(const std::string& type, const std::string_view (&types)[N]) {
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

bool IsUnder(const std::string& path, std::string_view tree) {
    // A match must end at a "/" or at the path's end. So "/runner" is not under "/run", while
    // "/run" and "/run/user" are.
    return path.starts_with(tree) && (path.size() == tree.size() || path[tree.size()] == '/');
}

bool IsBrowsable(const std::string& mountPath, const std::string& type) {
    // The root is kept whatever its type, even an overlay or a tmpfs.
    if (mountPath == "/")
        return true;
    if (IsOneOf(type, PseudoFileSystems))
        return false;
    // Container layers and snap packages are mounts of the system's own.
    if (type == "overlay" || (type == "squashfs" && IsUnder(mountPath, "/snap")))
        return false;
    // A tmpfs outside the system's trees holds the user's files (/tmp); inside them it is
    // scratch space of the system's (/run, /run/user/N, /dev/shm).
    if (type == "tmpfs")
        return std::none_of(SystemTrees.begin(), SystemTrees.end(),
                            [&](std::string_view tree) { return IsUnder(mountPath, tree); });
    return true;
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
            // Three octal digits give one byte: "\040" is 0*64 + 4*8 + 0 = 32. A backslash that is
            // not followed by three octal digits is copied as it is.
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
            // Two hex digits of either case give one byte. For example, "\x2f" gives 2*16 + 15 =
            // 47. Any other backslash is copied unchanged.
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
    // realpath allocates with malloc, so free is the deleter. When the path cannot be resolved it
    // comes back unchanged, so a dangling link still serves as a map key.
    return real ? std::string(real.get()) : path;
}

bool HoldsSomething(const std::string& mountPath) {
    struct statvfs st {};
    // A volume holds nothing when its mount path is no folder, when statvfs fails on it, or when
    // it reports zero total blocks.
    return DirectoryExists(mountPath) && ::statvfs(mountPath.c_str(), &st) == 0 && st.f_blocks > 0;
}

} // namespace

std::vector<Volume> VolumesFromMountInfo(const std::string& mountInfo) {
    // By mount path, so that a later mount on the same path hides the earlier one.
    std::map<std::string, Volume> mounts;
    std::istringstream lines(mountInfo);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        // Fields are split on whitespace. Blanks inside a path are written as \040, so they do not
        // split it.
        const std::vector<std::string> field{std::istream_iterator<std::string>(fields),
                                             std::istream_iterator<std::string>()};
        const auto separator = std::find(field.begin(), field.end(), "-");
        // A line needs at least six fields before the "-" separator, with the mount point as the
        // fifth, and at least two after it: the type and the source. Any line with fewer is
        // skipped.
        if (field.size() < 5 || separator == field.end() || field.end() - separator < 3 ||
            separator - field.begin() < 6)
            continue;
        const std::string mountPath = UnescapeOctal(field[4]);
        const std::string& type = *(separator + 1);
        // A mount point that is not an absolute path is skipped.
        if (!mountPath.starts_with('/'))
            continue;
        // A later line for the same path replaces the earlier entry. A later mount that is not
        // browsable erases the earlier one, because it hides that mount.
        if (IsBrowsable(mountPath, type))
            mounts[mountPath] = Volume{mountPath, {}, UnescapeOctal(*(separator + 2)), type};
        else
            mounts.erase(mountPath);
    }
    std::vector<Volume> volumes;
    const auto root = mounts.find("/");
    // When no "/" line survived, a bare "/" with empty device and type goes first, so the list
    // always starts with the root.
    volumes.push_back(root != mounts.end() ? root->second : Volume{"/", {}, {}, {}});
    // std::map iterates in mount-path order, which gives the sorted rest of the list.
    for (const auto& [path, volume] : mounts) {
        if (path != "/")
            volumes.push_back(volume);
    }
    return volumes;
}

bool MayBlock(const std::string& type) {
    // fuseblk is a local disk (NTFS, exFAT) run by a user-space driver; every other
    // user-space file system (sshfs, rclone, ...) may wait on a server.
    return IsOneOf(type, NetworkFileSystems) || type.starts_with("fuse.");
}

void KeepReadyVolumes(std::vector<Volume>& volumes,
                      const std::function<bool(const std::string& mountPath)>& holdsSomething) {
    if (volumes.empty())
        return;
    // Starting after the first element keeps "/" whatever the callback says. A volume that
    // MayBlock reports is kept without holdsSomething being called, because && stops first.
    volumes.erase(std::remove_if(volumes.begin() + 1, volumes.end(),
                                 [&](const Volume& volume) {
                                     return !MayBlock(volume.Type) &&
                                            !holdsSomething(volume.MountPath);
                                 }),
                  volumes.end());
}

void AddVolumeLabels(std::vector<Volume>& volumes, const std::string& byLabelFolder) {
    std::map<std::string, std::string> labelOfDevice;
    std::vector<FolderEntry> labels;
    // A missing or unreadable label folder leaves every name as it is.
    try {
        labels = ReadFolder(byLabelFolder);
    } catch (const EInOutError&) {
        return;
    }
    for (const FolderEntry& label : labels)
        labelOfDevice[RealPath(byLabelFolder + "/" + label.Name)] = UnescapeHex(label.Name);
    for (Volume& volume : volumes) {
        // A share's source ("server:/export", "//server/share") is no local device.
        if (!volume.Device.starts_with('/') || MayBlock(volume.Type))
            continue;
        // The volume's device is resolved the same way, so a device named through a link still
        // meets the label's target.
        const auto found = labelOfDevice.find(RealPath(volume.Device));
        if (found != labelOfDevice.end())
            volume.Name = found->second;
    }
}

std::vector<Volume> MountedVolumes() {
    // A failed open gives empty text, and that still yields a list holding only "/".
    std::ifstream in("/proc/self/mountinfo");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Volume> volumes = VolumesFromMountInfo(text);
    // Drives that are not ready (nothing in them) stay out; "/" always stays. A network
    // share is listed unasked: asking a dead server would hold up the window.
    KeepReadyVolumes(volumes, HoldsSomething);
    AddVolumeLabels(volumes);
    return volumes;
}

} // namespace tavrel
