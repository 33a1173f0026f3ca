/*
 * Owns one POSIX descriptor with its path for error messages. Moving hands the descriptor over and
 * leaves -1 behind; the destructor or Close releases it. Open, reads, writes and Truncate retry on
 * EINTR, and failures other than in Truncate become EInOutError naming the path.
 */
#include "runtime/FileHandle.h"

#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavrel {

FileHandle FileHandle::Open(const std::string& path, int flags) {
    if (!IsUsablePath(path))
        throw EInOutError(ErrorInvalidFilename);
    int fd;
    do {
        // O_CLOEXEC keeps the descriptor out of child processes; 0666, less the umask, applies
        // only when flags create the file.
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowLastError(path);
    return FileHandle(fd, path);
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        // The handle's own descriptor goes first; a close error is ignored, since this cannot
        // throw.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t FileHandle::Read(void* buffer, std::size_t size) {
    for (;;) {
        // Returns 0 at end of file, and a short count as it is, not topped up.
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            ThrowLastError(path_);
    }
}

std::size_t FileHandle::ReadAt(void* buffer, std::size_t size, std::int64_t offset) {
    for (;;) {
        const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            ThrowLastError(path_);
    }
}

void FileHandle::WriteAll(const void* bytes, std::size_t size) {
    const auto* data = static_cast<const char*>(bytes);
    std::size_t put = 0;
    while (put < size) {
        const ssize_t n = ::write(fd_, data + put, size - put);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A full disk or an exceeded size limit is the short write it amounts to.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                throw EInOutError(ErrorDiskFull);
            ThrowLastError(path_);
        }
        // Nothing written is taken as a full disk, so the loop cannot spin.
        if (n == 0)
            throw EInOutError(ErrorDiskFull);
        put += static_cast<std::size_t>(n);
    }
}

// Failure is the false result; errno holds the cause.
bool FileHandle::Truncate(std::int64_t size) noexcept {
    int result;
    do {
        result = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

std::int64_t FileHandle::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        ThrowLastError(path_);
    return st.st_size;
}

std::int64_t FileHandle::ModifiedMillis() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        ThrowLastError(path_);
    // Clamped, so that a date set far off cannot overflow the milliseconds.
    constexpr std::int64_t Limit = std::int64_t{1} << 50;
    // 2^50 seconds times 1000 is about 1.1e18, well below the int64 limit.
    const auto seconds = std::clamp<std::int64_t>(st.st_mtim.tv_sec, -Limit, Limit);
    return seconds * 1000 + st.st_mtim.tv_nsec / 1'000'000;
}

bool FileHandle::IsFolder() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        ThrowLastError(path_);
    return S_ISDIR(st.st_mode);
}

bool FileHandle::IsRegularFile() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        ThrowLastError(path_);
    return S_ISREG(st.st_mode);
}

void FileHandle::Sync() {
    // EINVAL: the file system has nothing to flush.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        ThrowLastError(path_);
}

void FileHandle::Close() {
    // Taken out first, so even after a failed close the destructor never closes it again.
    const int fd = std::exchange(fd_, -1);
    // After EINTR the descriptor is gone on Linux and the data was handed over.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        ThrowLastError(path_);
}

} // namespace tavrel
