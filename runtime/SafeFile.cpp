#include "runtime/SafeFile.h"

#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavrel {

namespace {

constexpr int NameAttempts = 100;
// Of the real name in a hidden one, so that the suffix still fits the system's limit.
constexpr std::size_t NameKept = 200;
constexpr const char* OwnDescriptors = "/proc/self/fd/";

// Beside `path`: hidden, and ending in neither the real name nor its extension, so that
// no listing of segments shows it.
std::string HiddenName(const std::string& path) {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
    std::string suffix(8, ' ');
    for (char& c : suffix)
        c = Letters[pick(random)];
    return FolderPart(path) + "." + BareName(path).substr(0, NameKept) + "." + suffix;
}

// A file of no name in `path`'s folder, or -1 where the file system makes none. Only
// made when the process can name it later through its own descriptors.
int OpenUnnamed(const std::string& path) {
    if (::access(OwnDescriptors, X_OK) != 0)
        return -1;
    int fd;
    do {
        fd = ::open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        return fd;
    // A file system without unnamed files; EISDIR from a kernel that predates them.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return -1;
    ThrowLastError(path);
}

// A new file of a hidden name of its own beside `path`; O_EXCL with O_NOFOLLOW, so never
// a file or link someone else put there.
int OpenHidden(const std::string& path, std::string& hiddenPath) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        hiddenPath = HiddenName(path);
        const int fd =
            ::open(hiddenPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST && errno != EINTR) {
            const int err = errno;
            hiddenPath.clear();
            throw InOutErrorFromErrno(err, path);
        }
    }
    hiddenPath.clear();
    throw InOutErrorFromErrno(EEXIST, path);
}

// The mode of the regular file at `path`, and its owner where the process may (only root
// may give a file away; anyone may keep their own).
void TakeOverAttributes(int fd, const std::string& path) {
    struct stat replaced {};
    if (::lstat(path.c_str(), &replaced) != 0 || !S_ISREG(replaced.st_mode))
        return;
    (void)!::fchown(fd, replaced.st_uid, replaced.st_gid);
    if (::fchmod(fd, replaced.st_mode & 07777) != 0)
        ThrowLastError(path);
}

void SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// Renames without replacing; false when the name is taken.
bool RenameNew(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int err = errno;
    // File systems without the flag: a hard link fails the same way on an existing name.
    if (err == EINVAL || err == ENOSYS) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        err = errno;
    }
    if (err == EEXIST)
        return false;
    throw InOutErrorFromErrno(err, to);
}

} // namespace

SafeFile::SafeFile(std::string path) : path_(std::move(path)), file_(-1, path_) {
    if (!IsUsablePath(path_))
        throw EInOutError(ErrorInvalidFilename);
    int fd = OpenUnnamed(path_);
    unnamed_ = fd >= 0;
    if (!unnamed_)
        fd = OpenHidden(path_, hiddenPath_);
    file_ = FileHandle(fd, path_);
}

SafeFile::~SafeFile() {
    if (!committed_ && !hiddenPath_.empty())
        ::unlink(hiddenPath_.c_str());
}

bool SafeFile::Name(bool replace) {
    if (!unnamed_) {
        if (replace) {
            if (std::rename(hiddenPath_.c_str(), path_.c_str()) != 0)
                ThrowLastError(path_);
            return true;
        }
        return RenameNew(hiddenPath_, path_);
    }
    const std::string self = OwnDescriptors + std::to_string(file_.Descriptor());
    if (!replace) {
        // The link refuses an existing name by itself.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        ThrowLastError(path_);
    }
    // No call links an unnamed file over a name: a hidden name first, renamed over it.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::string hidden = HiddenName(path_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            hiddenPath_ = hidden;
            if (std::rename(hiddenPath_.c_str(), path_.c_str()) != 0)
                ThrowLastError(path_);
            return true;
        }
        if (errno != EEXIST)
            ThrowLastError(path_);
    }
    throw InOutErrorFromErrno(EEXIST, path_);
}

bool SafeFile::Commit(bool replace) {
    if (replace)
        TakeOverAttributes(file_.Descriptor(), path_);
    file_.Sync();
    if (!Name(replace))
        return false;
    committed_ = true;
    // The bytes are on the disk: closing can lose nothing now.
    try {
        file_.Close();
    } catch (const EInOutError&) {
    }
    SyncFolder(path_);
    return true;
}

} // namespace tavrel
