#pragma once

#include "runtime/FileHandle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel {

// A segment opened to be read whole. One open serves both the inspection and the copy, so
// a file replaced between the two cannot be copied unread.
class InputFile final {
public:
    // Opens `path` for reading without waiting: a named pipe without a writer would hold
    // the open for good. A regular file is kept; a named pipe only with `allowPipe`; a
    // folder, device or socket, or a pipe otherwise, is "File access denied". Throws
    // EInOutError.
    static InputFile Open(const std::string& path, bool allowPipe);

    const std::string& Path() const { return file_.Path(); }
    FileHandle& File() { return file_; }
    int Descriptor() const { return file_.Descriptor(); }
    // The size at the open; none for a pipe, which is read to its end. A pipe's reads do
    // not wait (poll before reading).
    std::optional<std::int64_t> Size() const { return size_; }
    bool IsPipe() const { return !size_.has_value(); }
    // The modification time at the open, in milliseconds since 1970 (UTC).
    std::int64_t ModifiedMillis() const { return modified_; }
    // Same file as the one at `path` (a hard link too).
    bool SameFileAs(const std::string& path) const;

private:
    explicit InputFile(FileHandle file) : file_(std::move(file)) {}

    FileHandle file_;
    std::optional<std::int64_t> size_;
    std::int64_t modified_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

} // namespace tavrel
