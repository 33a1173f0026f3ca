#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace tavrel {

// An open file descriptor that is closed when its owner goes, so a failed load or save
// never keeps the location file open.
class FileHandle final {
public:
    FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    // Fills `buffer` with up to `size` bytes; 0 at the end of the file. Throws EInOutError.
    std::size_t Read(char* buffer, std::size_t size);
    // Writes every byte; a full disk or a short write is 101. Throws EInOutError.
    void WriteAll(const std::string& bytes);
    // Puts the written bytes on the disk. Throws EInOutError.
    void Sync();
    // Closes and reports a failure of the close itself. Throws EInOutError.
    void Close();

private:
    int fd_;
    std::string path_;
};

} // namespace tavrel
