#include "runtime/RecordFile.h"

#include "runtime/InOutError.h"

#include <fcntl.h>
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
    return RecordFile(FileHandle::Open(path, O_WRONLY | O_CREAT | O_TRUNC));
}

bool RecordFile::AtEnd() {
    // The size is asked again only when the position reaches the last size seen, so a
    // record costs no extra system call while a file that grew is still read to its end.
    if (position_ < knownSize_)
        return false;
    knownSize_ = file_.Size();
    return position_ >= knownSize_;
}

void RecordFile::ReadRecord(void* buffer, std::size_t size) {
    auto* bytes = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < size) {
        const std::size_t n = file_.Read(bytes + got, size - got);
        if (n == 0)
            break;
        got += n;
    }
    position_ += static_cast<std::int64_t>(got);
    if (got < size)
        throw EInOutError(ErrorReadBeyondEnd);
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
