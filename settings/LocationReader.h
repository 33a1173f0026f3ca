#pragma once

#include "settings/FolderState.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tavrel {

// Reads the location file's lines: a value runs up to the first CR; after it one CR and
// then one LF, if it follows, are skipped; a 0x1A byte or the physical end ends the text,
// and every value after that is empty. No length limit.
class LocationReader final {
public:
    // Fills up to `size` bytes and returns how many; 0 at the physical end. May throw.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    explicit LocationReader(Source source);

    // The bytes from the reading position up to, not including, the next CR, 0x1A or end.
    std::string ReadValue();
    // Skips up to and including the next CR, then one LF if it follows directly.
    void SkipLine();

private:
    // False at the end of the text. Never asks the source again once the text has ended.
    bool HasByte();

    Source source_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool ended_ = false;
};

// DataFolder from line 1, then CombinedFolder from line 2, each assigned as soon as it
// has been read, so a failure on line 2 leaves the new DataFolder in place.
void ReadLocations(LocationReader& reader, FolderState& folders);

} // namespace tavrel
