#include "settings/FileHandle.h"

#include "runtime/InOutError.h"

#include <cerrno>
#include <unistd.h>

namespace tavrel {

FileHandle::~FileHandle() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t FileHandle::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            ThrowLastError(path_);
    }
}

void FileHandle::WriteAll(const std::string& bytes) {
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + put, bytes.size() - put);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A full disk or an exceeded size limit is the short write it amounts to.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                throw EInOutError(ErrorDiskFull);
            ThrowLastError(path_);
        }
        if (n == 0)
            throw EInOutError(ErrorDiskFull);
        put += static_cast<std::size_t>(n);
    }
}

void FileHandle::Sync() {
    // EINVAL: the file system has nothing to flush.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        ThrowLastError(path_);
}

void FileHandle::Close() {
    const int fd = fd_;
    fd_ = -1;
    // After EINTR the descriptor is gone on Linux and the data was handed over.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        ThrowLastError(path_);
}

} // namespace tavrel
