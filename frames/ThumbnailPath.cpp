/*
 * Builds a segment's thumbnail name and finds the file under it, falling back to a name matching
 * without regard to letter case in the same folder when the exact one is absent.
 */
#include "frames/ThumbnailPath.h"

#include "runtime/FileSystem.h"
#include "runtime/FolderReader.h"
#include "runtime/InOutError.h"
#include "runtime/NameCase.h"

namespace tavrel {

std::string ThumbnailPath(const std::string& segmentPath) {
    // A path under three characters leaves an empty stem, giving the bare name thumb.jpg.
    const std::string stem =
        segmentPath.size() >= 3 ? segmentPath.substr(0, segmentPath.size() - 3) : std::string();
    return stem + "thumb.jpg";
}

std::string FindThumbnail(const std::string& segmentPath) {
    const std::string exact = ThumbnailPath(segmentPath);
    if (FileExists(exact))
        return exact;
    const std::string name = BareName(exact);
    std::vector<FolderEntry> entries;
    try {
        entries = ReadFolder(FolderOf(exact));
    } catch (const EInOutError&) {
        // An unreadable folder means no thumbnail, not an error.
        return {};
    }
    for (const FolderEntry& entry : entries) {
        if (SameNameIgnoringCase(entry.Name, name)) {
            // Spelled as the segment's path is: a bare name stays bare.
            const std::string candidate = FolderPart(exact) + entry.Name;
            if (FileExists(candidate))
                return candidate;
        }
    }
    return {};
}

} // namespace tavrel
