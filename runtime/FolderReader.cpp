/*
 * Lists a folder with opendir and readdir. The DIR is held in a unique_ptr with DirCloser, so it
 * is closed on every return and every throw. Each entry's d_type is turned into an EntryKind, and
 * the "." and ".." entries are dropped.
 */
#include "runtime/FolderReader.h"

#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <cerrno>
#include <dirent.h>
#include <memory>

namespace tavrel {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

EntryKind KindOf(unsigned char type) {
    switch (type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
        return EntryKind::Link;
    case DT_UNKNOWN:
        return EntryKind::Unknown;
    default:
        return EntryKind::Other;
    }
}

} // namespace

std::vector<FolderEntry> ReadFolder(const std::string& folder) {
    if (!IsUsablePath(folder))
        throw EInOutError(ErrorInvalidFilename);
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        ThrowLastError(folder);
    std::vector<FolderEntry> entries;
    for (;;) {
        // readdir returns null both at the end of the folder and on failure, and only errno tells
        // the two apart. That is why errno is cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0)
                ThrowLastError(folder);
            return entries;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            entries.push_back({name, KindOf(entry->d_type)});
    }
}

} // namespace tavrel
