#pragma once

#include "cli/Interrupt.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::cli {

inline constexpr std::int64_t RecordSize = 13864;

// A segment opened for the join. Regular files have a size; a pipe (joined only without
// inspection) is read to its end.
class InputFile final {
public:
    // Opens for reading; a folder or device is "File access denied". Throws CommandError.
    static InputFile Open(const std::string& path, bool allowPipe);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    const std::string& Path() const { return path_; }
    int Descriptor() const { return fd_; }
    std::optional<std::int64_t> Size() const { return size_; }
    // Same file as the one at `path` (a hard link too).
    bool SameFileAs(const std::string& path) const;

private:
    InputFile(int fd, std::string path, std::optional<std::int64_t> size, std::uint64_t device,
              std::uint64_t inode);

    int fd_;
    std::string path_;
    std::optional<std::int64_t> size_;
    std::uint64_t device_;
    std::uint64_t inode_;
};

// Whole records of a regular file's size.
inline std::int64_t WholeRecordBytes(std::int64_t size) {
    return size / RecordSize * RecordSize;
}

// Writes the inputs' whole records one after another to `output` (at its current
// position), with copy_file_range where the system can and large reads and writes where
// it cannot. `progress` gets the bytes written so far after each block. Returns, per
// input, the bytes of a torn last record left out. Throws CommandError (status 2) on an
// I/O error and Interrupted when the guard saw a signal.
std::vector<std::int64_t> CopyWholeRecords(const std::vector<InputFile>& inputs, int output,
                                           const std::string& outputPath,
                                           const std::function<void(std::int64_t)>& progress,
                                           const InterruptGuard& guard);

} // namespace tavrel::cli
