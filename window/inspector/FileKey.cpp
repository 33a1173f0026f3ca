/*
 * Reads a file's size, modification time in nanoseconds and inode into a FileKey using stat, which
 * follows symbolic links. Any stat failure gives no key.
 */
#include "window/inspector/FileKey.h"

#include <sys/stat.h>

namespace tavrel::inspector {

std::optional<FileKey> KeyOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    constexpr std::int64_t NsPerSecond = 1'000'000'000;
    return FileKey{static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * NsPerSecond +
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec),
                   static_cast<std::int64_t>(st.st_ino)};
}

} // namespace tavrel::inspector
