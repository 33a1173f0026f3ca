#include "runtime/PlainFile.h"

#include "runtime/InOutError.h"

#include <algorithm>
#include <fcntl.h>

namespace tavrel {

namespace {
constexpr std::size_t ChunkSize = std::size_t{64} * 1024;
} // namespace

FileHandle OpenPlainFile(const std::string& path, std::int64_t maxSize) {
    // O_NONBLOCK changes nothing for a regular file; it only spares the wait on a pipe.
    FileHandle file = FileHandle::Open(path, O_RDONLY | O_NONBLOCK);
    if (!file.IsRegularFile() || file.Size() > maxSize)
        throw EInOutError(ErrorAccessDenied);
    return file;
}

std::vector<unsigned char> ReadPlainFile(const std::string& path, std::int64_t maxSize) {
    FileHandle file = OpenPlainFile(path, maxSize);
    const auto limit = static_cast<std::uint64_t>(maxSize);
    // One byte more than the file holds, so the read that meets the end needs no new room.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(file.Size()) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) // it grew while being read
            bytes.resize(
                static_cast<std::size_t>(std::min<std::uint64_t>(filled + ChunkSize, limit + 1)));
        const std::size_t got = file.Read(bytes.data() + filled, bytes.size() - filled);
        if (got == 0)
            break;
        filled += got;
        if (filled > limit)
            throw EInOutError(ErrorAccessDenied);
    }
    bytes.resize(filled);
    file.Close();
    return bytes;
}

} // namespace tavrel
