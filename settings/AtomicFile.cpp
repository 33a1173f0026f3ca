#include "settings/AtomicFile.h"

#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"
#include "runtime/SafeFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavrel {

namespace {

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

} // namespace

void ReplaceFileAtomically(const std::string& linkOrPath, const std::string& bytes) {
    if (!IsUsablePath(linkOrPath))
        throw EInOutError(ErrorInvalidFilename);
    SafeFile file(FollowLinks(linkOrPath));
    file.WriteAll(bytes);
    (void)file.Commit(true);
}

} // namespace tavrel
