#pragma once

#include "runtime/FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrel {

// A file read or written in whole records. Every failure throws EInOutError: a short
// record read 100, a short record write 101. The file is closed when the object goes.
class RecordFile final {
public:
    // A folder is refused as "File access denied".
    static RecordFile OpenRead(const std::string& path);
    // Creates the file, or empties an existing one. A symbolic link at the path, even one
    // that leads nowhere, is removed and the file created in its place.
    static RecordFile Create(const std::string& path);

    // Reads the next record with one read: false when the read finds nothing left (the
    // position is at or beyond the file's size as it is now), EInOutError 100 when it finds
    // only part of a record.
    bool ReadRecord(void* buffer, std::size_t size);
    // A record the disk takes only part of is cut off again, so that a failed write
    // leaves the file ending in whole records.
    void WriteRecord(const void* buffer, std::size_t size);
    // Closes and reports a failure of the close itself.
    void Close() { file_.Close(); }

private:
    explicit RecordFile(FileHandle file) : file_(std::move(file)) {}

    FileHandle file_;
    std::int64_t position_ = 0; // bytes of whole records written
};

} // namespace tavrel
