#include "runtime/RecordFile.h"

#include "runtime/InOutError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavrel {

namespace {

int OpenOrThrow(const std::string& path, int flags) {
    if (path.empty())
        throw EInOutError(ErrorInvalidFilename);
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        ThrowLastError(path);
    return fd;
}

} // namespace

RecordFile::RecordFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

RecordFile RecordFile::OpenRead(const std::string& path) {
    RecordFile file(OpenOrThrow(path, O_RDONLY), path);
    // A folder opens for reading on Linux; refuse it as the access it cannot give, rather
    // than read it as an empty file where a file system reports a zero size for folders.
    struct stat st {};
    if (::fstat(file.fd_, &st) != 0)
        ThrowLastError(path);
    if (S_ISDIR(st.st_mode))
        throw EInOutError(ErrorAccessDenied);
    return file;
}

RecordFile RecordFile::Create(const std::string& path) {
    return RecordFile(OpenOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC), path);
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)),
      position_(other.position_), knownSize_(other.knownSize_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        position_ = other.position_;
        knownSize_ = other.knownSize_;
    }
    return *this;
}

RecordFile::~RecordFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::int64_t RecordFile::QuerySize() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        ThrowLastError(path_);
    return st.st_size;
}

bool RecordFile::AtEnd() {
    // The size is asked again only when the position reaches the last size seen, so a
    // record costs no extra system call while a file that grew is still read to its end.
    if (position_ < knownSize_)
        return false;
    knownSize_ = QuerySize();
    return position_ >= knownSize_;
}

void RecordFile::ReadRecord(void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd_, bytes + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowLastError(path_);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    position_ += static_cast<std::int64_t>(got);
    if (got < size)
        throw EInOutError(ErrorReadBeyondEnd);
}

void RecordFile::WriteRecord(const void* buffer, std::size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    std::size_t put = 0;
    while (put < size) {
        const ssize_t n = ::write(fd_, bytes + put, size - put);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A full disk or an exceeded size limit shows as the short write it is.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
                throw EInOutError(ErrorDiskFull);
            ThrowLastError(path_);
        }
        if (n == 0)
            throw EInOutError(ErrorDiskFull);
        put += static_cast<std::size_t>(n);
    }
}

void RecordFile::Close() {
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        ThrowLastError(path_);
}

} // namespace tavrel
