#pragma once

#include "frames/FrameTime.h"
#include "frames/Record.h"
#include "frames/SegmentReport.h"
#include "runtime/FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrel::frames {

// Records per read: large reads of whole records, near the 128 KiB a plain copy uses, so
// the bytes are still in the processor's cache when the records are judged.
inline constexpr std::size_t RecordsPerRead = 10;

// A segment file open for reading, with its modification time.
struct SegmentFile {
    FileHandle file;
    UtcMillis modified = 0;
};

// Opens `path` for reading. Only a plain file is read: a folder, pipe or device is
// refused as "File access denied" (a pipe would hold the reader forever). Throws
// EInOutError.
SegmentFile OpenSegmentFile(const std::string& path);

// Reads the file front to back from its start, whatever its position, and hands over its
// whole records, `RecordsPerRead` or fewer at a time; returns the number of bytes read, a
// partial last record included.
// A stop asked for through `stop` ends the reading between two reads with
// InspectionStopped: a file of many gigabytes takes minutes to read through.
template <class OnRecords>
std::int64_t ReadRecords(FileHandle& file, OnRecords&& onRecords,
                         const std::stop_token& stop = {}) {
    std::vector<std::uint8_t> buffer(RecordsPerRead * RecordBytes);
    std::int64_t total = 0;
    std::size_t filled = 0;
    for (;;) {
        if (stop.stop_requested())
            throw InspectionStopped();
        const std::size_t got = file.ReadAt(buffer.data() + filled, buffer.size() - filled, total);
        filled += got;
        total += static_cast<std::int64_t>(got);
        if (got != 0 && filled < buffer.size())
            continue;
        const std::size_t whole = filled / RecordBytes;
        if (whole > 0)
            onRecords(std::span<const std::uint8_t>(buffer.data(), whole * RecordBytes));
        if (got == 0)
            return total;
        filled = 0;
    }
}

} // namespace tavrel::frames
