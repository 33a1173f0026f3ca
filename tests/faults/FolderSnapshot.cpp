/*
 * Records every entry under a folder by full path in a sorted map, using lstat so links are never
 * followed, keeping the kind of each and the bytes and mtime of regular files. ChangesIn compares
 * this snapshot with one taken later, reporting paths gone, changed kind, changed bytes, only
 * touched, or new.
 */
#include "tests/faults/FolderSnapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace tavrel::test {

namespace {

// The whole file, or nothing when it cannot be read (an unreadable file is compared by
// its mtime alone).
bool ReadWhole(const std::string& path, std::string& bytes) {
    // O_NOFOLLOW and O_NONBLOCK stop a path that became a link or FIFO since lstat from being
    // followed or blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // A read error leaves n at -1, so a partly read file counts as unreadable.
    return n == 0;
}

bool Same(const std::timespec& a, const std::timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

FolderSnapshot::FolderSnapshot(const std::string& folder) : folder_(folder) {
    // Walk errors are dropped, so the snapshot holds whatever could be listed.
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        const std::string path = it->path().string();
        struct stat st {};
        // An entry gone between listing and lstat is left out, as if absent.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        Entry entry;
        if (S_ISDIR(st.st_mode)) {
            entry.kind = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            entry.kind = 'l';
        } else if (S_ISREG(st.st_mode)) {
            entry.kind = 'f';
            entry.modified = st.st_mtim;
            entry.readable = ReadWhole(path, entry.bytes);
        }
        entries_[path] = std::move(entry);
    }
}

std::string FolderSnapshot::ChangesIn(const FolderSnapshot& later,
                                      const std::set<std::string>& except) const {
    std::ostringstream changes;
    for (const auto& [path, entry] : entries_) {
        if (except.contains(path))
            continue;
        const auto found = later.entries_.find(path);
        if (found == later.entries_.end()) {
            changes << "gone: " << path << "\n";
            continue;
        }
        const Entry& now = found->second;
        if (now.kind != entry.kind)
            changes << "other kind: " << path << "\n";
        else if (now.bytes != entry.bytes || now.readable != entry.readable)
            changes << "other bytes: " << path << " (" << entry.bytes.size() << " -> "
                    << now.bytes.size() << ")\n";
        else if (!Same(now.modified, entry.modified))
            changes << "touched: " << path << "\n";
    }
    // A second pass finds additions, in path order like the first.
    for (const auto& [path, entry] : later.entries_)
        if (!except.contains(path) && !entries_.contains(path))
            changes << "new: " << path << "\n";
    return changes.str();
}

} // namespace tavrel::test
