#include "tests/faults/SmallDisk.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace tavrel::test {

// Moves this thread into a mount namespace of its own and makes every mount there private. It then
// mounts a tmpfs of the given size on the folder. The first step that fails stores its reason and
// the errno text in why_ and returns, leaving mounted_ false.
SmallDisk::SmallDisk(const std::string& folder, std::size_t bytes) : folder_(folder) {
    if (::unshare(CLONE_NEWNS) != 0) {
        why_ = std::string("no mount namespace: ") + std::strerror(errno);
        return;
    }
    // Private, so that the mount is not passed on to the namespace we came from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_ = std::string("mounts not private: ") + std::strerror(errno);
        return;
    }
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tavrel-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
        why_ = std::string("no tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

// The unmount is lazy, so a file still open inside the folder does not stop it.
SmallDisk::~SmallDisk() {
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

} // namespace tavrel::test
