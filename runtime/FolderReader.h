#pragma once

#include <string>
#include <vector>

namespace tavrel {

// What the folder says an entry is; a link is not followed, and some file systems do not
// tell (Unknown), so a caller that needs to know stats those two itself.
enum class EntryKind { File, Folder, Link, Other, Unknown };

struct FolderEntry {
    std::string Name;
    EntryKind Kind = EntryKind::Unknown;
};

// The folder's entries but "." and "..", in the folder's own order. Throws EInOutError when
// the folder cannot be opened or read.
std::vector<FolderEntry> ReadFolder(const std::string& folder);

} // namespace tavrel
