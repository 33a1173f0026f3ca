#include "cli/RecordCopy.h"

#include "cli/ExitStatus.h"
#include "runtime/InOutError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavrel::cli {

namespace {

// Large enough that system calls cost nothing next to the bytes, small enough that
// progress and Ctrl+C are seen several times a second on a slow disk.
constexpr std::int64_t CopyBlock = 8 << 20;
constexpr std::size_t BufferBytes = std::size_t{1} << 20;

[[noreturn]] void FailOn(const std::string& path, int err) {
    FailInOut(path, InOutErrorFromErrno(err, path).what());
}

[[noreturn]] void FailWrite(const std::string& path, int err) {
    // A full disk or an exceeded size limit is the short write it amounts to.
    if (err == ENOSPC || err == EDQUOT || err == EFBIG)
        FailInOut(path, InOutErrorMessage(ErrorDiskFull));
    FailOn(path, err);
}

[[noreturn]] void FailShort(const std::string& path) {
    FailInOut(path, InOutErrorMessage(ErrorReadBeyondEnd));
}

class Copier final {
public:
    Copier(int output, const std::string& outputPath,
           const std::function<void(std::int64_t)>& progress, const InterruptGuard& guard)
        : output_(output), outputPath_(outputPath), progress_(progress), guard_(guard) {}

    std::int64_t CopyFile(const InputFile& input) {
        const std::int64_t want = WholeRecordBytes(*input.Size());
        off_t offset = 0;
        while (useKernelCopy_ && offset < want) {
            const auto block = static_cast<std::size_t>(std::min(CopyBlock, want - offset));
            const ssize_t n =
                ::copy_file_range(input.Descriptor(), &offset, output_, nullptr, block, 0);
            if (n < 0) {
                const int err = errno;
                if (err == EINTR) {
                    guard_.Check();
                    continue;
                }
                if (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
                    useKernelCopy_ = false;
                    break;
                }
                if (err == ENOSPC || err == EDQUOT || err == EFBIG)
                    FailWrite(outputPath_, err);
                FailOn(input.Path(), err);
            }
            if (n == 0) // the file shrank since it was measured
                FailShort(input.Path());
            Advance(n);
        }
        while (offset < want) {
            const auto block = static_cast<std::size_t>(
                std::min(static_cast<std::int64_t>(BufferBytes), want - offset));
            const ssize_t n = ::pread(input.Descriptor(), Buffer(), block, offset);
            if (n < 0) {
                if (errno == EINTR) {
                    guard_.Check();
                    continue;
                }
                FailOn(input.Path(), errno);
            }
            if (n == 0)
                FailShort(input.Path());
            Write(Buffer(), static_cast<std::size_t>(n));
            offset += n;
        }
        return *input.Size() - want;
    }

    // A pipe: whole records as they come; what is left at its end is a torn record.
    std::int64_t CopyPipe(const InputFile& input) {
        std::size_t held = 0;
        for (;;) {
            const ssize_t n = ::read(input.Descriptor(), Buffer() + held, BufferBytes - held);
            if (n < 0) {
                if (errno == EINTR) {
                    guard_.Check();
                    continue;
                }
                FailOn(input.Path(), errno);
            }
            if (n == 0)
                return static_cast<std::int64_t>(held);
            held += static_cast<std::size_t>(n);
            const auto whole =
                static_cast<std::size_t>(WholeRecordBytes(static_cast<std::int64_t>(held)));
            if (whole > 0) {
                Write(Buffer(), whole);
                std::memmove(Buffer(), Buffer() + whole, held - whole);
                held -= whole;
            }
        }
    }

private:
    char* Buffer() {
        if (buffer_.empty())
            buffer_.resize(BufferBytes);
        return buffer_.data();
    }

    void Write(const char* bytes, std::size_t size) {
        std::size_t put = 0;
        while (put < size) {
            const ssize_t n = ::write(output_, bytes + put, size - put);
            if (n < 0) {
                if (errno == EINTR) {
                    guard_.Check();
                    continue;
                }
                FailWrite(outputPath_, errno);
            }
            if (n == 0)
                FailWrite(outputPath_, ENOSPC);
            put += static_cast<std::size_t>(n);
            Advance(n);
        }
    }

    void Advance(ssize_t bytes) {
        done_ += bytes;
        guard_.Check();
        if (progress_)
            progress_(done_);
    }

    int output_;
    const std::string& outputPath_;
    const std::function<void(std::int64_t)>& progress_;
    const InterruptGuard& guard_;
    std::vector<char> buffer_;
    bool useKernelCopy_ = true;
    std::int64_t done_ = 0;
};

} // namespace

InputFile InputFile::Open(const std::string& path, bool allowPipe) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        FailOn(path, errno);
    InputFile file(fd, path, std::nullopt, 0, 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        FailOn(path, errno);
    file.device_ = st.st_dev;
    file.inode_ = st.st_ino;
    if (S_ISREG(st.st_mode))
        file.size_ = st.st_size;
    else if (!(allowPipe && S_ISFIFO(st.st_mode)))
        FailInOut(path, InOutErrorMessage(ErrorAccessDenied));
    return file;
}

InputFile::InputFile(int fd, std::string path, std::optional<std::int64_t> size,
                     std::uint64_t device, std::uint64_t inode)
    : fd_(fd), path_(std::move(path)), size_(size), device_(device), inode_(inode) {}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), size_(other.size_),
      device_(other.device_), inode_(other.inode_) {}

InputFile::~InputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool InputFile::SameFileAs(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

std::vector<std::int64_t> CopyWholeRecords(const std::vector<InputFile>& inputs, int output,
                                           const std::string& outputPath,
                                           const std::function<void(std::int64_t)>& progress,
                                           const InterruptGuard& guard) {
    Copier copier(output, outputPath, progress, guard);
    std::vector<std::int64_t> torn;
    for (const auto& input : inputs)
        torn.push_back(input.Size() ? copier.CopyFile(input) : copier.CopyPipe(input));
    return torn;
}

} // namespace tavrel::cli
