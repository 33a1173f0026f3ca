/*
 * Builds FileKey values from stat results. The path form and the descriptor form each fill a
 * zeroed stat with stat(2) or fstat(2) and pass it to the struct form. When the system call fails
 * they return no key, so a key is never built from a stat that was only partly filled.
 */
#include "runtime/FileKey.h"

#include <sys/stat.h>

namespace tavrel {

FileKey KeyOf(const struct stat& st) {
    // Seconds and nanoseconds apart: a date past 2262 does not fit in 64 bits of nanoseconds.
    return FileKey{
        static_cast<std::uint64_t>(st.st_dev),         static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::int64_t>(st.st_size),         static_cast<std::int64_t>(st.st_mtim.tv_sec),
        static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
        static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

std::optional<FileKey> KeyOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return KeyOf(st);
}

std::optional<FileKey> KeyOfDescriptor(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return KeyOf(st);
}

} // namespace tavrel
