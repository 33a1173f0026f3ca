#include "toolkit/Guard.h"

#include "toolkit/ErrorBox.h"

namespace tavrel {

void ShowEscapedError(const std::exception& error) noexcept {
    try {
        // Error texts may carry a path, which is in the file system's encoding.
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // Nothing more can be done when the error box itself fails.
    }
}

void ShowUnknownError() noexcept {
    try {
        ShowErrorBox(QStringLiteral("Unknown error"));
    } catch (...) {
    }
}

} // namespace tavrel
