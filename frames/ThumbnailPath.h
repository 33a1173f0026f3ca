#pragma once

#include <string>

namespace tavrel {

// The segment's path less its last three characters, then "thumb.jpg":
// /data/seg01.hpt -> /data/seg01.thumb.jpg. The window shows it; tavrel-join draws it.
std::string ThumbnailPath(const std::string& segmentPath);

// The thumbnail file to show: ThumbnailPath when such a file exists, else a file in the
// same folder whose name matches it without regard to letter case (SameNameIgnoringCase),
// else empty.
std::string FindThumbnail(const std::string& segmentPath);

} // namespace tavrel
