#include "settings/AtomicFile.h"

#include "runtime/FileHandle.h"
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <utility>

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

// Creates a new file with a unique hidden name beside `path`. The mode 0666 lets the
// umask decide, as for any file the user creates.
FileHandle CreateUnique(const std::string& path, std::string& tempPath) {
    std::random_device random;
    const std::string prefix = FolderPart(path) + "." + NamePart(path) + ".";
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        tempPath = prefix + RandomSuffix(random);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return {fd, path};
        if (errno != EEXIST && errno != EINTR)
            ThrowLastError(path);
    }
    ThrowLastError(path);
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

void ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
    if (!IsUsablePath(path))
        throw EInOutError(ErrorInvalidFilename);
    std::string tempPath;
    FileHandle file = CreateUnique(path, tempPath);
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
