/*
 * Creates the combined file under a random hidden name in the output folder and moves it to its
 * real name only in Commit. The constructor opens the file exclusively, and Commit closes it and
 * renames it, either overwriting or not. The destructor removes the file unless Commit succeeded.
 * Errors become CommandError through FailOn and name the final path, not the temporary one.
 */
#include "cli/TemporaryOutput.h"

#include "cli/ExitStatus.h"
#include "runtime/InOutError.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tavrel::cli {

namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // The folder keeps its trailing slash ("out/a.hpt" gives "out/"), so the name can be appended
    // directly.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Produces 16 lowercase hex digits from 8 random bytes. getrandom may fill fewer bytes than asked,
// so the loop continues until all are filled, and EINTR retries.
std::string RandomTag() {
    std::array<unsigned char, 8> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CommandError(ExitInOut, InOutText("", InOutErrorFromErrno(errno, ".").what()));
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string tag;
    for (const unsigned char byte : bytes) {
        tag += digits[byte >> 4];
        tag += digits[byte & 0xF];
    }
    return tag;
}

void FailOn(const std::string& path, int err) {
    FailInOut(path, InOutErrorFromErrno(err, path).what());
}

} // namespace

bool NameTaken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TemporaryOutput::TemporaryOutput(std::string finalPath) : finalPath_(std::move(finalPath)) {
    // Hidden, and not ending in .hpt, so no listing of segments shows it.
    const std::string folder = FolderOf(finalPath_);
    // Up to 100 names are tried. EEXIST or EINTR moves on to a new name; any other error fails at
    // once. After 100 collisions the constructor fails as EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = folder + ".tavrel-join-" + RandomTag() + ".part";
        // O_EXCL with O_NOFOLLOW: never a file or link someone else put there.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return;
        if (errno != EEXIST && errno != EINTR)
            FailOn(finalPath_, errno);
    }
    FailOn(finalPath_, EEXIST);
}

TemporaryOutput::~TemporaryOutput() {
    if (!committed_)
        Discard();
}

void TemporaryOutput::Discard() noexcept {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    ::unlink(path_.c_str());
}

void TemporaryOutput::Commit(bool replace) {
    // fd_ is -1 from here on, so if Commit throws, Discard does not close the descriptor again and
    // only unlinks the file.
    const int fd = std::exchange(fd_, -1);
    // An EINTR from close is not treated as a failure.
    if (::close(fd) != 0 && errno != EINTR)
        FailOn(finalPath_, errno);
    if (replace) {
        // rename replaces the name in one step; a symbolic link at finalPath_ is itself replaced.
        if (::rename(path_.c_str(), finalPath_.c_str()) != 0)
            FailOn(finalPath_, errno);
    } else if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, finalPath_.c_str(),
                           RENAME_NOREPLACE) != 0) {
        // RENAME_NOREPLACE makes the rename fail with EEXIST when the name is taken.
        int err = errno;
        // File systems without the flag: a hard link fails the same way on an existing name.
        if (err == EINVAL || err == ENOSYS) {
            if (::link(path_.c_str(), finalPath_.c_str()) == 0) {
                ::unlink(path_.c_str());
                committed_ = true;
                return;
            }
            err = errno;
        }
        if (err == EEXIST)
            throw CommandError(ExitOutputExists, finalPath_ + " exists; --force replaces it");
        FailOn(finalPath_, err);
    }
    committed_ = true;
}

} // namespace tavrel::cli
