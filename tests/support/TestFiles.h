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

// Runs `body` in a child process. As root the child first drops to an unprivileged
// user (root ignores file modes). Returns the body's result, or -1 if the child died.
int InChildProcess(const std::function<int()>& body, bool unprivileged = true);

// Gives a folder tree to the unprivileged user used by InChildProcess (a no-op when not
// root), so that the child can reach it.
void GiveToUnprivilegedUser(const std::string& path);

} // namespace tavrel::test
