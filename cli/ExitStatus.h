#pragma once

#include <stdexcept>
#include <string>

namespace tavrel::cli {

// What a script calling the tool can tell apart.
enum ExitStatus : int {
    ExitDone = 0,
    ExitUsage = 1,
    ExitInOut = 2,
    ExitProblems = 3,
    ExitOutputExists = 4,
};

// A failure that ends the command with `status`; the message goes to stderr as it is.
class CommandError final : public std::runtime_error {
public:
    CommandError(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int Status() const noexcept { return status_; }

private:
    int status_;
};

// The I/O error's text as the error box shows it ("File not found."), after the file's path.
std::string InOutText(const std::string& path, const std::string& message);

// An I/O error on `path`: exit status 2.
[[noreturn]] void FailInOut(const std::string& path, const std::string& message);

} // namespace tavrel::cli
