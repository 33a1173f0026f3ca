#include "frames/SegmentFile.h"

#include "runtime/InOutError.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace tavrel::frames {

SegmentFile OpenSegmentFile(const std::string& path) {
    // Not blocking, so that opening a pipe cannot hang before it is refused.
    FileHandle file = FileHandle::Open(path, O_RDONLY | O_NONBLOCK);
    if (!file.IsRegularFile())
        throw EInOutError(ErrorAccessDenied);
    struct stat st {};
    UtcMillis modified = 0;
    if (::stat(path.c_str(), &st) == 0) {
        // Clamped, so that a date set far off cannot overflow the milliseconds.
        constexpr std::int64_t Limit = std::int64_t{1} << 50;
        const auto seconds = std::clamp<std::int64_t>(st.st_mtim.tv_sec, -Limit, Limit);
        modified = seconds * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    }
    return {std::move(file), modified};
}

} // namespace tavrel::frames
