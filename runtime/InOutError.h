#pragma once

#include <stdexcept>
#include <string>

namespace tavrel {

// Error numbers that are the program's own rather than the system's.
inline constexpr int ErrorFileNotFound = 2;
inline constexpr int ErrorInvalidFilename = 3;
inline constexpr int ErrorTooManyOpenFiles = 4;
inline constexpr int ErrorAccessDenied = 5;
inline constexpr int ErrorReadBeyondEnd = 100;
inline constexpr int ErrorDiskFull = 101;
inline constexpr int ErrorInvalidNumericInput = 106;

// The text users see for an error number.
std::string InOutErrorMessage(int errorCode);

// A failed file operation: its number and the message for it.
class EInOutError : public std::runtime_error {
public:
    explicit EInOutError(int errorCode);
    int ErrorCode() const noexcept { return code_; }

private:
    int code_;
};

// The error number for a failed system call on `path`, from its errno.
int ErrorCodeFromErrno(int err, const std::string& path);

// Throws the EInOutError for the current errno of a call on `path`.
[[noreturn]] void ThrowLastError(const std::string& path);

} // namespace tavrel
