#pragma once

#include "runtime/InOutError.h"
#include "runtime/InputFile.h"
#include "runtime/RecordSize.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrel {

inline constexpr auto RunRecordSize = static_cast<std::int64_t>(RecordBytes);

// Records of one input copied as one piece: `count` records from record `first` on, or,
// without a count, every whole record from there to the input's end. A join is one run of
// each whole input; a pipe can only be such a whole run, read as it comes.
struct RecordRun {
    const InputFile* input = nullptr;
    std::int64_t first = 0;
    std::optional<std::int64_t> count;
};

// Whole records of a regular file's size.
inline std::int64_t WholeRecordBytes(std::int64_t size) {
    return size / RunRecordSize * RunRecordSize;
}

// The bytes a run writes, when known before the copy (not for a pipe).
std::optional<std::int64_t> RunBytes(const RecordRun& run);

// An I/O error on one of the files of a copy: what() names the file ("/data/b.hpt: Disk
// full"), Message() is the error's own text and Path() the file.
class EFileError final : public EInOutError {
public:
    EFileError(const std::string& path, const EInOutError& error);
    const std::string& Path() const noexcept { return path_; }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string path_;
    std::string message_;
};

// What the caller hears while runs are copied.
struct CopyEvents {
    // The bytes written so far, after each block.
    std::function<void(std::int64_t)> progress;
    // Asked after each block, before the progress, and whenever a system call was
    // interrupted: throws to give the copy up.
    std::function<void()> check;
};

// Writes the runs one after another to `output` (at its current position): a kernel copy
// (copy_file_range) in large blocks where the system can, large exact reads and writes
// where it cannot. Returns, per run without a count, the bytes after its last whole record
// (a torn last record) that were left out; 0 for the others. Throws EFileError naming the
// input or `outputPath`, and whatever `events.check` throws.
std::vector<std::int64_t> CopyRuns(std::span<const RecordRun> runs, int output,
                                   const std::string& outputPath, const CopyEvents& events = {});

} // namespace tavrel
