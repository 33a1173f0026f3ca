#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavrel {

// A mounted volume a user would browse.
struct Volume {
    std::string MountPath;
    std::string Name;   // the volume's label, or empty
    std::string Device; // the mount's source, such as /dev/sda1
    std::string Type;   // the file system, such as ext4

    bool operator==(const Volume&) const = default;
};

// The volumes in the text of /proc/self/mountinfo: "/" always first, the rest sorted by
// mount path. Pseudo file systems are left out by their type (proc, sysfs, cgroup, ...);
// a tmpfs counts as a volume (/tmp) except under /proc, /sys, /dev and /run, where it is
// the system's own. Names are left empty.
std::vector<Volume> VolumesFromMountInfo(const std::string& mountInfo);

// True for file systems served from elsewhere (network shares, user-space file systems):
// any call that reaches them may hang while their server is gone.
bool MayBlock(const std::string& type);

// Leaves out the volumes that hold nothing by `holdsSomething`, which is asked only about
// volumes that cannot block; "/" and the rest always stay.
void KeepReadyVolumes(std::vector<Volume>& volumes,
                      const std::function<bool(const std::string& mountPath)>& holdsSomething);

// Names each volume after the label whose link in `byLabelFolder` leads to its device.
// Only local devices are looked up, so no network mount is touched.
void AddVolumeLabels(std::vector<Volume>& volumes,
                     const std::string& byLabelFolder = "/dev/disk/by-label");

// This machine's volumes that hold something (empty ones left out), with their labels.
// Touches no network mount, so a dead server cannot hold it up.
std::vector<Volume> MountedVolumes();

} // namespace tavrel
