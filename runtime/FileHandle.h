#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace tavrel {

// An open file descriptor, closed when its owner goes, so a failed operation never keeps
// a file open. Every failure throws EInOutError.
class FileHandle final {
public:
    // open(2) with O_CLOEXEC added; a new file gets mode 0666 less the umask.
    static FileHandle Open(const std::string& path, int flags);

    FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    // Fills `buffer` with up to `size` bytes; 0 at the end of the file.
    std::size_t Read(void* buffer, std::size_t size);
    // The same from `offset` on, leaving the file's position alone, so that the file can
    // be read again from its start.
    std::size_t ReadAt(void* buffer, std::size_t size, std::int64_t offset);
    // Writes every byte; a full disk, an exceeded size limit or a short write is 101.
    void WriteAll(const void* bytes, std::size_t size);
    void WriteAll(const std::string& bytes) { WriteAll(bytes.data(), bytes.size()); }
    // Cuts the file to `size` bytes; false when it cannot.
    bool Truncate(std::int64_t size) noexcept;
    std::int64_t Size() const;
    // The last modification, in milliseconds since 1970 (UTC).
    std::int64_t ModifiedMillis() const;
    bool IsFolder() const;
    // A plain file, not a folder, pipe, socket or device.
    bool IsRegularFile() const;
    // Puts the written bytes on the disk.
    void Sync();
    // Closes and reports a failure of the close itself.
    void Close();

    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

} // namespace tavrel
