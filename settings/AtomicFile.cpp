#include "settings/AtomicFile.h"

#include "runtime/FileHandle.h"
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavrel {

namespace {

constexpr int NameAttempts = 100;

std::string FolderPart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix(std::random_device& random) {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix)
        c = Letters[pick(random)];
    return suffix;
}

// Removes the temporary file unless it has become the real one.
class TemporaryName final {
public:
    explicit TemporaryName(std::string path) : path_(std::move(path)) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

// Gives the new file the mode of the file it replaces, and its owner where the process may
// (only root may give a file away; anyone may keep their own). False when the mode fails.
bool TakeOverAttributes(int fd, const struct stat& replaced) {
    (void)!::fchown(fd, replaced.st_uid, replaced.st_gid);
    return ::fchmod(fd, replaced.st_mode & 07777) == 0;
}

// Creates a new file with a unique hidden name beside `path`. The mode 0666 lets the
// umask decide, as for any file the user creates; a file replaced passes its own on.
FileHandle CreateUnique(const std::string& path, std::string& tempPath,
                        const struct stat* replaced) {
    std::random_device random;
    const std::string prefix = FolderPart(path) + "." + NamePart(path) + ".";
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        tempPath = prefix + RandomSuffix(random);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (replaced != nullptr && !TakeOverAttributes(fd, *replaced)) {
                const int error = errno;
                ::close(fd);
                ::unlink(tempPath.c_str());
                throw InOutErrorFromErrno(error, path);
            }
            return {fd, path};
        }
        if (errno != EEXIST && errno != EINTR)
            ThrowLastError(path);
    }
    ThrowLastError(path);
}

// Follows symbolic links from `path` to the file they lead to, which need not exist yet,
// so that a save replaces that file and keeps the links.
std::string FollowLinks(std::string path) {
    // As many links as the system itself follows before it gives up.
    constexpr int MaxLinks = 40;
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            if (n < 0)
                ThrowLastError(path);
            if (static_cast<std::size_t>(n) < target.size()) {
                const std::string next(target.data(), static_cast<std::size_t>(n));
                path = !next.empty() && next.front() == '/' ? next : FolderPart(path) + next;
                break;
            }
            target.resize(target.size() * 2); // the link changed meanwhile
        }
    }
    throw InOutErrorFromErrno(ELOOP, path);
}

// Makes the rename itself durable. The new file is already in place, so a folder that
// cannot be flushed does not fail the save.
void SyncFolder(const std::string& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void ReplaceFileAtomically(const std::string& linkOrPath, const std::string& bytes) {
    if (!IsUsablePath(linkOrPath))
        throw EInOutError(ErrorInvalidFilename);
    const std::string path = FollowLinks(linkOrPath);
    struct stat replaced {};
    const bool replacesFile = ::stat(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    std::string tempPath;
    FileHandle file = CreateUnique(path, tempPath, replacesFile ? &replaced : nullptr);
    TemporaryName temporary(std::move(tempPath));
    file.WriteAll(bytes);
    file.Sync();
    file.Close();
    if (::rename(temporary.Path().c_str(), path.c_str()) != 0)
        ThrowLastError(path);
    temporary.Keep();
    SyncFolder(FolderPart(path));
}

} // namespace tavrel
