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
    EInOutError(int errorCode, const std::string& message);
    int ErrorCode() const noexcept { return code_; }

private:
    int code_;
};

// The error for a failed system call on `path`. An errno passed on as its own number
// reads "I/O error N" even where N is one of the program's numbers (EIO is 5).
EInOutError InOutErrorFromErrno(int err, const std::string& path);

// Throws the EInOutError for the current errno of a call on `path`.
[[noreturn]] void ThrowLastError(const std::string& path);

} // namespace tavrel
