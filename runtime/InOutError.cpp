/*
 * Turns system failures into EInOutError values. MappedCode maps an errno to one of the program's
 * numbers where there is one. InOutErrorFromErrno then builds the error from that number's
 * message, or from the raw errno when no mapping applies. ThrowLastError does the same for the
 * current errno.
 */
#include "runtime/InOutError.h"

#include "runtime/FileSystem.h"

#include <cerrno>
#include <optional>

namespace tavrel {

std::string InOutErrorMessage(int errorCode) {
    switch (errorCode) {
    case ErrorFileNotFound:
        return "File not found";
    case ErrorInvalidFilename:
        return "Invalid filename";
    case ErrorTooManyOpenFiles:
        return "Too many open files";
    case ErrorAccessDenied:
        return "File access denied";
    case ErrorReadBeyondEnd:
        return "Read beyond end of file";
    case ErrorDiskFull:
        return "Disk full";
    case ErrorInvalidNumericInput:
        return "Invalid numeric input";
    default:
        // A number without a text of its own, such as a raw errno, reads "I/O error N".
        return "I/O error " + std::to_string(errorCode);
    }
}

EInOutError::EInOutError(int errorCode)
    : std::runtime_error(InOutErrorMessage(errorCode)), code_(errorCode) {}

EInOutError::EInOutError(int errorCode, const std::string& message)
    : std::runtime_error(message), code_(errorCode) {}

namespace {

// Traced: "a/b" gives "a", "/a" gives "/", and "a" gives ".".
std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The program's number for an errno it maps, or nothing for one passed on as it is.
std::optional<int> MappedCode(int err, const std::string& path) {
    // An empty path is an invalid name whatever errno says, so it is tested before the switch.
    if (path.empty())
        return ErrorInvalidFilename;
    switch (err) {
    case ENOENT:
        // A missing file in an existing folder is "not found"; a missing folder on the
        // way makes the name itself invalid.
        return DirectoryExists(ParentOf(path)) ? ErrorFileNotFound : ErrorInvalidFilename;
    case ENOTDIR:
    case ENAMETOOLONG:
        return ErrorInvalidFilename;
    case EMFILE:
    case ENFILE:
        return ErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
        return ErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return ErrorDiskFull;
    default:
        return std::nullopt;
    }
}

} // namespace

EInOutError InOutErrorFromErrno(int err, const std::string& path) {
    if (const auto code = MappedCode(err, path))
        return EInOutError(*code);
    // The raw errno keeps its own number as the code, with the generic text.
    return EInOutError(err, "I/O error " + std::to_string(err));
}

void ThrowLastError(const std::string& path) {
    // errno is copied at once, because building the error can make system calls that change it;
    // for ENOENT, DirectoryExists stats the parent.
    const int err = errno;
    throw InOutErrorFromErrno(err, path);
}

} // namespace tavrel
