#pragma once

#include <cstddef>
#include <string>

namespace tavrel::test {

// A tmpfs of a few bytes mounted on a folder, in a mount namespace of this thread's own:
// the mount is seen by nobody else and goes away with the process whatever happens.
// Where the system allows no mount (not root, a container), nothing is mounted and
// Why() tells the reason.
class SmallDisk final {
public:
    SmallDisk(const std::string& folder, std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace tavrel::test
