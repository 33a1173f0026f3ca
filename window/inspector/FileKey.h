#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel::inspector {

// What tells one version of a file from the next: a report is kept for a key and made
// again when the key changes.
struct FileKey {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t inode = 0;

    bool operator==(const FileKey&) const = default;
};

// The key of the file at `path` (symbolic links followed), or none when it cannot be had.
std::optional<FileKey> KeyOf(const std::string& path);

} // namespace tavrel::inspector
