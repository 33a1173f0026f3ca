/*
 * Wraps the system's path and working-directory calls. Every call that takes a path first checks
 * it with IsUsablePath and throws "Invalid filename" before the system sees it. A failed system
 * call becomes an EInOutError through ThrowLastError. The three path splitters look only at the
 * last "/" and never touch the disk.
 */
#include "runtime/FileSystem.h"

#include "runtime/InOutError.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavrel {

bool IsUsablePath(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // The && order keeps stat from seeing an unusable path. A stat that fails for any reason,
    // whether the file is missing or unreachable, counts as not existing and raises nothing.
    return IsUsablePath(path) && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return IsUsablePath(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CreateDir(const std::string& path) {
    if (!IsUsablePath(path))
        throw EInOutError(ErrorInvalidFilename);
    // The mode 0777 is narrowed by the process umask, as mkdir(2) always does.
    if (::mkdir(path.c_str(), 0777) != 0)
        ThrowLastError(path);
}

std::string GetCurrentDir() {
    std::vector<char> buffer(4096);
    // getcwd fails with ERANGE while the buffer is too small, so the buffer doubles (4096, 8192,
    // ...) until the path fits. Any other errno is thrown with "." as the path.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            throw InOutErrorFromErrno(errno, ".");
        buffer.resize(buffer.size() * 2);
    }
    // getcwd leaves a NUL-terminated path, so the string is built up to that NUL and not from the
    // whole buffer.
    return buffer.data();
}

std::string CurrentDirOrRoot() {
    try {
        return GetCurrentDir();
    } catch (const EInOutError&) {
        // Any EInOutError, such as one for a working directory that was removed, falls back to the
        // root.
        return "/";
    }
}

void SetCurrentDir(const std::string& path) {
    if (!IsUsablePath(path))
        throw EInOutError(ErrorInvalidFilename);
    if (::chdir(path.c_str()) != 0)
        ThrowLastError(path);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

std::string BareName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // Traced: "a/b/c" gives "a/b/", "/x" gives "/", and "x" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // Traced: "a/b" gives "a", "/x" gives "/", "x" gives ".", and a trailing slash as in "a/"
    // gives "a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace tavrel
