#pragma once

#include <string>

namespace tavrel {

// Replaces the file at `path` with `bytes` as one step: the bytes go whole into a new
// file in the same folder (SafeFile: unnamed where the file system allows, else hidden),
// which is flushed to disk and then takes the name, and the folder is flushed after.
// Readers and a crash see the old file or the new one, never a part. On failure the old
// file stays as it was, the new one is removed, and EInOutError is thrown. The new file
// keeps the old one's mode (and owner, where the process may). When `path` is a symbolic
// link, the file it leads to is replaced, in that file's folder, and the link stays.
void ReplaceFileAtomically(const std::string& path, const std::string& bytes);

} // namespace tavrel
