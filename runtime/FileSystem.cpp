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
    return IsUsablePath(path) && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return IsUsablePath(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CreateDir(const std::string& path) {
    if (!IsUsablePath(path))
        throw EInOutError(ErrorInvalidFilename);
    if (::mkdir(path.c_str(), 0777) != 0)
        ThrowLastError(path);
}

std::string GetCurrentDir() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            throw InOutErrorFromErrno(errno, ".");
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

std::string CurrentDirOrRoot() {
    try {
        return GetCurrentDir();
    } catch (const EInOutError&) {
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

} // namespace tavrel
