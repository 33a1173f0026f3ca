/*
 * Checks how mount table text in the mountinfo line layout becomes a list of Volume entries with a
 * mount path and device. VolumesFromMountInfo is fed literal tables, and Listed flattens its
 * output to "path=device" strings for comparison. KeepReadyVolumes gets a recording probe that
 * shows which mount paths it asks about, and MayBlock is checked on file system type names. A last
 * test reads this machine's own table through MountedVolumes.
 */
#include "runtime/MountInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

struct MountCase {
    const char* name;
    std::string mountInfo;
    // In every case the expected list runs in mount path order with the root first, not in the
    // input's line order.
    std::vector<std::string> expected; // mount path = device, in the order listed
};

// Flattening to strings lets a whole vector be compared in one EXPECT_EQ with a readable
// difference.
std::vector<std::string> Listed(const std::vector<Volume>& volumes) {
    std::vector<std::string> listed;
    for (const Volume& volume : volumes)
        listed.push_back(volume.MountPath + "=" + volume.Device);
    return listed;
}

TEST(MountInfoTest, ListsRealVolumesAndLeavesOutPseudoFileSystemsByType) {
    // In the desktop table tmpfs is mounted at /run, /dev/shm, /run/user/1000 and /tmp, but only
    // /tmp is listed. Overlay is dropped here yet kept as the root in the container case. Mount
    // paths and devices are unescaped: \040 becomes a space.
    const MountCase cases[] = {
        {"desktop",
         "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
         "22 27 0:21 / /sys rw - sysfs sysfs rw\n"
         "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
         "24 27 0:22 / /run rw shared:5 - tmpfs tmpfs rw\n"
         "25 23 0:23 / /dev/pts rw - devpts devpts rw\n"
         "26 23 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
         "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
         "28 24 0:25 / /run/user/1000 rw - tmpfs tmpfs rw\n"
         "29 28 0:26 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
         "31 22 0:28 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
         "32 22 0:29 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw\n"
         "33 23 0:30 / /dev/mqueue rw - mqueue mqueue rw\n"
         "40 27 8:3 / /home rw shared:30 - ext4 /dev/sda3 rw\n"
         "41 27 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
         "42 27 0:40 / /tmp rw - tmpfs tmpfs rw\n"
         "43 27 7:0 / /snap/core/123 ro - squashfs /dev/loop0 ro\n"
         "44 27 8:17 / /media/u/USB\\040STICK rw - fuseblk /dev/sdb1 rw\n"
         "45 24 8:33 / /run/media/u/CARD rw - vfat /dev/sdc1 rw\n"
         "46 27 0:50 / /mnt/nas rw - nfs4 server:/export rw\n"
         "47 27 0:51 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
         "48 27 0:52 / /proc/sys/fs/binfmt_misc rw - binfmt_misc binfmt_misc rw\n"
         "49 27 0:53 / /mnt/share rw - cifs //server/share rw\n"
         "50 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n",
         {"/=/dev/sda2", "/boot/efi=/dev/sda1", "/home=/dev/sda3", "/media/cdrom=/dev/sr0",
          "/media/u/USB STICK=/dev/sdb1", "/mnt/nas=server:/export", "/mnt/share=//server/share",
          "/run/media/u/CARD=/dev/sdc1", "/tmp=tmpfs"}},
        {"container on an overlay",
         "600 500 0:60 / / rw - overlay overlay rw,lowerdir=/a\n"
         "601 600 0:61 / /proc rw - proc proc rw\n"
         "602 600 254:0 /srv/data /data rw shared:1 master:2 - ext4 /dev/vda rw\n"
         "603 600 0:62 / /tmp rw - tmpfs tmpfs rw\n",
         {"/=overlay", "/data=/dev/vda", "/tmp=tmpfs"}},
        {"no root line", "40 27 8:3 / /home rw - ext4 /dev/sda3 rw\n", {"/=", "/home=/dev/sda3"}},
        {"later mounts hide earlier ones",
         "1 0 8:1 / /mnt/x rw - ext4 /dev/a rw\n"
         "2 0 0:2 / /mnt/x rw - proc proc rw\n"
         "3 0 8:3 / /mnt/y rw - ext4 /dev/b rw\n"
         "4 0 8:4 / /mnt/y rw - xfs /dev/c rw\n",
         {"/=", "/mnt/y=/dev/c"}},
        {"escapes",
         "1 0 8:1 / /mnt/a\\134b\\011c rw - ext4 /dev/disk\\040one rw\n",
         {"/=", "/mnt/a\\b\tc=/dev/disk one"}},
        {"broken lines ignored",
         "garbage\n\n1 0 8:1 / /mnt/a rw ext4 /dev/a rw\n"
         "2 0 8:1 / /mnt/b rw -\n"
         "3 0 8:1 / relative rw - ext4 /dev/r rw\n"
         "4 0 8:1 / /mnt/c rw - ext4 /dev/c rw",
         {"/=", "/mnt/c=/dev/c"}},
        {"empty", "", {"/="}},
    };
    // Expected results: the root is always present, with an empty device when no line mounts it or
    // the text is empty. A later pseudo mount on the same path removes the earlier volume, and a
    // later real one replaces its device. Lines without a " - " part, without fields after it, or
    // with a relative mount path are skipped, and a last line without a newline still counts.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::vector<Volume> volumes = VolumesFromMountInfo(row.mountInfo);
        EXPECT_EQ(Listed(volumes), row.expected);
        // Reading text alone leaves every Name empty.
        for (const Volume& volume : volumes)
            EXPECT_TRUE(volume.Name.empty());
    }
}

// A dead server makes any call that reaches its share wait: only local volumes are asked
// whether they hold something, and only local devices are looked up for their labels.
TEST(MountInfoTest, NetworkSharesAreListedWithoutBeingTouched) {
    // Eight mounts: the root, two local ext4 volumes, four network shares and one fuseblk stick.
    std::vector<Volume> volumes =
        VolumesFromMountInfo("1 0 8:2 / / rw - ext4 /dev/sda2 rw\n"
                             "2 1 8:3 / /empty rw - ext4 /dev/sda3 rw\n"
                             "3 1 8:4 / /full rw - ext4 /dev/sda4 rw\n"
                             "4 1 0:50 / /mnt/nfs rw - nfs server:/export rw\n"
                             "5 1 0:51 / /mnt/nfs4 rw - nfs4 server:/export rw\n"
                             "6 1 0:52 / /mnt/cifs rw - cifs //server/share rw\n"
                             "7 1 0:53 / /mnt/ssh rw - fuse.sshfs me@host:/ rw\n"
                             "8 1 8:17 / /media/stick rw - fuseblk /dev/sdb1 rw\n");
    std::vector<std::string> asked;
    // The probe records each path it is asked about and reports /empty as holding nothing.
    KeepReadyVolumes(volumes, [&](const std::string& mountPath) {
        asked.push_back(mountPath);
        return mountPath != "/empty";
    });
    // The root and the nfs, nfs4, cifs and fuse.sshfs mounts are never asked; fuseblk counts as
    // local.
    EXPECT_EQ(asked, (std::vector<std::string>{"/empty", "/full", "/media/stick"}));
    // Only /empty is dropped; the root and the shares stay although they were never asked.
    EXPECT_EQ(Listed(volumes),
              (std::vector<std::string>{"/=/dev/sda2", "/full=/dev/sda4", "/media/stick=/dev/sdb1",
                                        "/mnt/cifs=//server/share", "/mnt/nfs=server:/export",
                                        "/mnt/nfs4=server:/export", "/mnt/ssh=me@host:/"}));
    // smb3 and 9p do not appear in the table above, yet they are also types that may block.
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "9p"})
        EXPECT_TRUE(MayBlock(type)) << type;
    // fuseblk does not block, unlike fuse.sshfs, so the "fuse" prefix alone does not decide.
    for (const char* type : {"ext4", "vfat", "tmpfs", "fuseblk", "iso9660", "btrfs"})
        EXPECT_FALSE(MayBlock(type)) << type;
}

TEST(MountInfoTest, ThisMachinesVolumesStartAtTheRoot) {
    // The machine's mounts vary, so the only check is that the list is non-empty and starts at
    // "/".
    const std::vector<Volume> volumes = MountedVolumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front().MountPath, "/");
}

} // namespace
} // namespace tavrel
