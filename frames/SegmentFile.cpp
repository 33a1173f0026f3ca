#include "frames/SegmentFile.h"

#include "runtime/InOutError.h"

#include <fcntl.h>

namespace tavrel::frames {

SegmentFile OpenSegmentFile(const std::string& path) {
    // Not blocking, so that opening a pipe cannot hang before it is refused.
    FileHandle file = FileHandle::Open(path, O_RDONLY | O_NONBLOCK);
    if (!file.IsRegularFile())
        throw EInOutError(ErrorAccessDenied);
    const UtcMillis modified = file.ModifiedMillis();
    return {std::move(file), modified};
}

} // namespace tavrel::frames
