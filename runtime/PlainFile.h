#pragma once

#include "runtime/FileHandle.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tavrel {

// A size bound that bounds nothing.
inline constexpr std::int64_t AnySize = std::numeric_limits<std::int64_t>::max();

// Opens an existing file for reading only when it is a plain file of at most `maxSize`
// bytes. The open itself never waits (a named pipe would wait for a writer that may never
// come), and only a regular file is kept: a pipe, socket, device or folder, or a file above
// the bound, is "File access denied" before a byte is read. Throws EInOutError.
FileHandle OpenPlainFile(const std::string& path, std::int64_t maxSize);

// The whole content of such a file. A file that grows past the bound while it is read
// fails the same way.
std::vector<unsigned char> ReadPlainFile(const std::string& path, std::int64_t maxSize);

} // namespace tavrel
