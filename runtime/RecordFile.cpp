#include "runtime/RecordFile.h"

#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavrel {

RecordFile RecordFile::OpenRead(const std::string& path) {
    FileHandle file = FileHandle::Open(path, O_RDONLY);
    // A folder opens for reading on Linux; refuse it as the access it cannot give, rather
    // than read it as an empty file where a file system reports a zero size for folders.
    if (file.IsFolder())
        throw EInOutError(ErrorAccessDenied);
    return RecordFile(std::move(file));
}

RecordFile RecordFile::Create(const std::string& path) {
    // A link at the path is replaced, never written through: what it points to may lie
    // anywhere. O_NOFOLLOW refuses a link put back in the meantime.
    struct stat st {};
    if (IsUsablePath(path) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::unlink(path.c_str()) != 0)
        ThrowLastError(path);
    return RecordFile(FileHandle::Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW));
}

bool RecordFile::ReadRecord(void* buffer, std::size_t size) {
    // The read itself is the end test: it sees the file's size as it is now, also when the
    // file was cut or grew after it was opened, and costs no further system call. A regular
    // file gives a short read only at its end, so a partial record is never read on.
    const std::size_t got = file_.Read(buffer, size);
    if (got == 0)
        return false;
    if (got < size)
        throw EInOutError(ErrorReadBeyondEnd);
    return true;
}

void RecordFile::WriteRecord(const void* buffer, std::size_t size) {
    try {
        file_.WriteAll(buffer, size);
    } catch (const EInOutError&) {
        // The error stands whether or not the cut succeeds.
        file_.Truncate(position_);
        throw;
    }
    position_ += static_cast<std::int64_t>(size);
}

} // namespace tavrel
