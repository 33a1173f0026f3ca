#pragma once

#include "runtime/FileHandle.h"

#include <cstddef>
#include <string>

namespace tavrel {

// A new file that takes its name only when it is complete and on the disk. Where the file
// system allows, it has no name at all until then (O_TMPFILE), so that a process killed
// meanwhile, or a power cut, leaves nothing behind; elsewhere it has a hidden name of its
// own beside the real one (".name.XXXXXXXX"), removed when the file is given up. A file
// never committed is given up when its owner goes.
class SafeFile final {
public:
    // Opens the new file in the folder of `path`. A new file's mode is 0666 less the umask.
    // Throws EInOutError for `path`.
    explicit SafeFile(std::string path);
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // For a kernel copy into the file, at its current position.
    int Descriptor() const { return file_.Descriptor(); }
    const std::string& Path() const { return path_; }
    // Appends every byte; a full disk or an exceeded size limit is "Disk full".
    void WriteAll(const void* bytes, std::size_t size) { file_.WriteAll(bytes, size); }
    void WriteAll(const std::string& bytes) { file_.WriteAll(bytes); }

    // Flushes the file to the disk, gives it its name, then flushes the folder so that the
    // name lasts too (a folder that cannot be flushed does not fail the commit: the file is
    // in place by then). Without `replace` an existing name, a symbolic link included, is
    // left as it is and false returned. With it the name itself is replaced, never what a
    // link there leads to, and the new file takes the mode and, where the process may, the
    // owner of the regular file it replaces. Throws EInOutError; the new file is then given
    // up and the name left as it was.
    [[nodiscard]] bool Commit(bool replace);

private:
    bool Name(bool replace);

    std::string path_;
    FileHandle file_;
    bool unnamed_ = false;
    std::string hiddenPath_; // the file's own name until it takes the real one, if any
    bool committed_ = false;
};

} // namespace tavrel
