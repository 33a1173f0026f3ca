#include "runtime/InputFile.h"

#include "runtime/InOutError.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tavrel {

InputFile InputFile::Open(const std::string& path, bool allowPipe) {
    // O_NONBLOCK changes nothing for a regular file; for a pipe it spares the wait for a
    // writer, and its reads poll first.
    InputFile input(FileHandle::Open(path, O_RDONLY | O_NONBLOCK));
    struct stat st {};
    if (::fstat(input.Descriptor(), &st) != 0)
        ThrowLastError(path);
    if (S_ISREG(st.st_mode))
        input.size_ = st.st_size;
    else if (!(allowPipe && S_ISFIFO(st.st_mode)))
        throw EInOutError(ErrorAccessDenied);
    input.device_ = st.st_dev;
    input.inode_ = st.st_ino;
    input.modified_ = input.file_.ModifiedMillis();
    return input;
}

bool InputFile::SameFileAs(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

} // namespace tavrel
