#include "cli/ExitStatus.h"

namespace tavrel::cli {

std::string InOutText(const std::string& path, const std::string& message) {
    std::string text = message;
    // The error box's rule: a full stop after a letter, a digit, "?" or ":".
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return path.empty() ? text : path + ": " + text;
}

void FailInOut(const std::string& path, const std::string& message) {
    throw CommandError(ExitInOut, InOutText(path, message));
}

} // namespace tavrel::cli
