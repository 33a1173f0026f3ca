#pragma once

#include <string>

namespace tavrel::cli {

// The combined file while it is written: a new file of an unpredictable name in the output
// folder, renamed to its real name only when complete. Until then the real name is never
// touched, and the temporary file is removed when its owner goes without committing.
class TemporaryOutput final {
public:
    // Creates the temporary file beside `finalPath`. Throws CommandError (status 2).
    explicit TemporaryOutput(std::string finalPath);
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }

    // Closes the file and renames it into place. Without `replace` an existing file (a
    // symbolic link too) stays and CommandError with status 4 is thrown; with it, the name
    // itself is replaced, never what a link points to.
    void Commit(bool replace);

private:
    void Discard() noexcept;

    std::string finalPath_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

// True when something, a dangling symbolic link included, has this name.
bool NameTaken(const std::string& path);

} // namespace tavrel::cli
