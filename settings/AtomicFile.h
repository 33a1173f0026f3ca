#pragma once

#include <string>

namespace tavrel {

// Replaces the file at `path` with `bytes` as one step: the bytes go whole into a new
// hidden file in the same folder, which is flushed to disk and then renamed over `path`.
// Readers and a crash see the old file or the new one, never a part. On failure the old
// file stays as it was, the new one is removed, and EInOutError is thrown.
void ReplaceFileAtomically(const std::string& path, const std::string& bytes);

} // namespace tavrel
