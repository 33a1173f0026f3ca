/*
 * Copies record runs from input descriptors to one output descriptor. CopyRuns feeds every run to
 * a single Copier, which keeps the byte total, the buffer and whether the kernel copy still works
 * across all runs. Regular files go by copy_file_range until the system refuses it, then by pread
 * and write. Pipes go through CopyPipe, which writes whole records only. Each block advances the
 * total, asks events.check, then reports progress.
 */
#include "join/RunCopier.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace tavrel {

namespace {

// Large enough that system calls cost nothing next to the bytes, small enough that
// progress and a request to stop are seen several times a second on a slow disk.
constexpr std::int64_t CopyBlock = 8 << 20;
constexpr std::size_t BufferBytes = std::size_t{1} << 20;

[[noreturn]] void FailOn(const std::string& path, int err) {
    throw EFileError(path, InOutErrorFromErrno(err, path));
}

bool IsFull(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

[[noreturn]] void FailWrite(const std::string& path, int err) {
    // A full disk or an exceeded size limit is the short write it amounts to.
    if (IsFull(err))
        throw EFileError(path, EInOutError(ErrorDiskFull));
    FailOn(path, err);
}

[[noreturn]] void FailShort(const std::string& path) {
    throw EFileError(path, EInOutError(ErrorReadBeyondEnd));
}

class Copier final {
public:
    Copier(int output, const std::string& outputPath, const CopyEvents& events)
        : output_(output), outputPath_(outputPath), events_(events) {}

    // Bytes `want` of a regular file from `offset` on.
    void CopyRange(const InputFile& input, std::int64_t offset, std::int64_t want) {
        auto at = static_cast<off_t>(offset);
        const auto end = static_cast<off_t>(offset + want);
        while (useKernelCopy_ && at < end) {
            const auto block =
                static_cast<std::size_t>(std::min<std::int64_t>(CopyBlock, end - at));
            const ssize_t n =
                ::copy_file_range(input.Descriptor(), &at, output_, nullptr, block, 0);
            if (n < 0) {
                const int err = errno;
                if (err == EINTR) {
                    Check();
                    continue;
                }
                // The kernel cannot copy between these files. The flag stays off for every later
                // run too.
                if (err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
                    useKernelCopy_ = false;
                    break;
                }
                // Other failures are pinned on the input, except a full disk, which names the
                // output.
                if (IsFull(err))
                    FailWrite(outputPath_, err);
                FailOn(input.Path(), err);
            }
            if (n == 0) // the file shrank since it was measured
                FailShort(input.Path());
            Advance(n);
        }
        while (at < end) {
            const auto block = static_cast<std::size_t>(
                std::min(static_cast<std::int64_t>(BufferBytes), std::int64_t{end - at}));
            const ssize_t n = ::pread(input.Descriptor(), Buffer(), block, at);
            if (n < 0) {
                if (errno == EINTR) {
                    Check();
                    continue;
                }
                FailOn(input.Path(), errno);
            }
            // Nothing read before end means the input is shorter than when measured.
            if (n == 0)
                FailShort(input.Path());
            Write(Buffer(), static_cast<std::size_t>(n));
            at += n;
        }
    }

    // A pipe: whole records as they come; what is left at its end is a torn record.
    std::int64_t CopyPipe(const InputFile& input) {
        std::size_t held = 0;
        for (;;) {
            const std::size_t n = ReadPipe(input, Buffer() + held, BufferBytes - held);
            if (n == 0)
                return static_cast<std::int64_t>(held);
            held += n;
            // Were a record 100 bytes, 250 held would write 200 and move the last 50 to the
            // buffer's start for the next read to complete.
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
    // The pipe was opened without waiting for a writer; a read waits here instead, until
    // bytes come or the writer is gone (0).
    std::size_t ReadPipe(const InputFile& input, char* buffer, std::size_t size) {
        for (;;) {
            pollfd ready{input.Descriptor(), POLLIN, 0};
            // Waits without limit; a stop request is seen only when a signal interrupts the wait.
            if (::poll(&ready, 1, -1) < 0) {
                if (errno != EINTR)
                    FailOn(input.Path(), errno);
                Check();
                continue;
            }
            const ssize_t n = ::read(input.Descriptor(), buffer, size);
            if (n >= 0)
                return static_cast<std::size_t>(n);
            // EAGAIN sends it back to poll rather than failing.
            if (errno != EINTR && errno != EAGAIN)
                FailOn(input.Path(), errno);
            Check();
        }
    }

    char* Buffer() {
        // Made on first use, so a copy done wholly by the kernel never allocates it.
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
                    Check();
                    continue;
                }
                FailWrite(outputPath_, errno);
            }
            // A write of nothing counts as a full disk rather than looping forever.
            if (n == 0)
                FailWrite(outputPath_, ENOSPC);
            put += static_cast<std::size_t>(n);
            Advance(n);
        }
    }

    void Check() const {
        if (events_.check)
            events_.check();
    }

    // done_ spans all runs, so progress is the total for the whole output.
    void Advance(ssize_t bytes) {
        done_ += bytes;
        Check();
        if (events_.progress)
            events_.progress(done_);
    }

    int output_;
    // Held by reference: the path and events must outlive the Copier, as they do inside CopyRuns.
    const std::string& outputPath_;
    const CopyEvents& events_;
    std::vector<char> buffer_;
    bool useKernelCopy_ = true;
    std::int64_t done_ = 0;
};

} // namespace

// With an empty path, what() is the error's own text alone.
EFileError::EFileError(const std::string& path, const EInOutError& error)
    : EInOutError(error.ErrorCode(),
                  path.empty() ? std::string(error.what()) : path + ": " + error.what()),
      path_(path), message_(error.what()) {}

std::optional<std::int64_t> RunBytes(const RecordRun& run) {
    // Were a record 100 bytes, size 1050 with first 3 would give WholeRecordBytes(750) = 700.
    if (run.count)
        return *run.count * RunRecordSize;
    if (!run.input->Size())
        return std::nullopt;
    return WholeRecordBytes(
        std::max<std::int64_t>(0, *run.input->Size() - run.first * RunRecordSize));
}

std::vector<std::int64_t> CopyRuns(std::span<const RecordRun> runs, int output,
                                   const std::string& outputPath, const CopyEvents& events) {
    Copier copier(output, outputPath, events);
    std::vector<std::int64_t> torn;
    for (const RecordRun& run : runs) {
        const InputFile& input = *run.input;
        if (input.IsPipe()) {
            if (run.first != 0 || run.count)
                throw std::invalid_argument("a pipe is copied whole");
            torn.push_back(copier.CopyPipe(input));
            continue;
        }
        const std::int64_t offset = run.first * RunRecordSize;
        const std::int64_t want = *RunBytes(run);
        // A counted run past the end is caught instead when the copy reads short.
        if (!run.count && offset > *input.Size())
            FailShort(input.Path());
        copier.CopyRange(input, offset, want);
        // The torn tail: size 1050, records of 100, offset 0 leave want 1000 and 50 out.
        torn.push_back(run.count ? 0 : *input.Size() - offset - want);
    }
    return torn;
}

} // namespace tavrel
