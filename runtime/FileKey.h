#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace tavrel {

// What tells one version of a file from the next: the file itself (device and inode), its
// size, and its modification and change times to the nanosecond. A rewrite in place that
// keeps the size and sets the modification time back still moves the change time.
struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileKey&) const = default;
};

// The key of what stat(2) or fstat(2) told.
FileKey KeyOf(const struct stat& st);

// The key of the file at `path` (symbolic links followed), or none when it cannot be had.
std::optional<FileKey> KeyOf(const std::string& path);

// The key of an open file, or none when it cannot be had.
std::optional<FileKey> KeyOfDescriptor(int fd);

} // namespace tavrel
