#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrel {

// A file read or written in whole records. Owns its descriptor and closes it when
// destroyed, so a failed operation never leaves a file open. Every failure throws
// EInOutError: a short record read 100, a short record write 101.
class RecordFile final {
public:
    static RecordFile OpenRead(const std::string& path);
    // Creates the file, or empties an existing one.
    static RecordFile Create(const std::string& path);

    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // True when the read position is at or beyond the file's size.
    bool AtEnd();
    void ReadRecord(void* buffer, std::size_t size);
    void WriteRecord(const void* buffer, std::size_t size);
    // Closes and reports a failure of the close itself.
    void Close();

private:
    RecordFile(int fd, std::string path);
    std::int64_t QuerySize();

    int fd_ = -1;
    std::string path_;
    std::int64_t position_ = 0;
    std::int64_t knownSize_ = -1;
};

} // namespace tavrel
