#pragma once

#include <functional>
#include <string>

namespace tavrel::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir final {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path() + "/" + name
    std::string File(const std::string& name) const;

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// A file of `records` whole records, each filled with a byte derived from `seed` and
// its index, plus `extraBytes` bytes of a partial record.
std::string MakeSegment(const std::string& path, int records, int seed, int extraBytes = 0);

// Entries that are no plain file, each made at a path.
enum class OddEntry {
    NamedPipe,     // opening it for reading waits for a writer
    EndlessDevice, // a symbolic link to /dev/zero, which never ends
    Socket,        // a local socket bound to the path
    Folder,
};
void MakeOddEntry(OddEntry kind, const std::string& path);

// A file of `size` bytes that takes no room on the disk (a hole all through).
void MakeSparseFile(const std::string& path, long long size);

// Ends the test program with SIGALRM unless disarmed within `seconds`: a test of a call
// that could block for good fails instead of hanging.
class Watchdog final {
public:
    explicit Watchdog(unsigned seconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
};

// Runs `body` in a child process. As root the child first drops to an unprivileged
// user (root ignores file modes). Returns the body's result, or -1 if the child died.
int InChildProcess(const std::function<int()>& body, bool unprivileged = true);

// Gives a folder tree to the unprivileged user used by InChildProcess (a no-op when not
// root), so that the child can reach it.
void GiveToUnprivilegedUser(const std::string& path);

} // namespace tavrel::test
