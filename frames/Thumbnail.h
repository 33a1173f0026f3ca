#pragma once

#include <string>

namespace tavrel::frames {

struct ThumbnailOptions {
    int channel = 4; // the AVHRR channel drawn, 1-5
    // Draw and write it even when the window already shows a thumbnail for the segment.
    bool replace = false;
};

enum class ThumbnailOutcome {
    Written, // drawn and written under ThumbnailPath
    Kept,    // the segment has a thumbnail already (that name, or one in other letter case)
    NotHrpt, // no frame in sync: nothing to draw
    Failed,  // the segment could not be read or the thumbnail not written
};

struct ThumbnailResult {
    ThumbnailOutcome outcome = ThumbnailOutcome::Failed;
    // Written, Kept: the thumbnail. Failed: the file the error is about.
    std::string path;
    std::string error; // Failed: the I/O error's message
    int width = 0;     // Written: the picture's size
    int height = 0;
};

// Draws the segment's thumbnail the window shows beside it: the quick-look of `channel`,
// the whole segment north up as received, fitted to the preview area, as a grey JPEG. It
// is written whole under a temporary name and renamed into place, never seen half-written.
// Throws std::invalid_argument for a channel outside 1-5.
ThumbnailResult DrawThumbnail(const std::string& segmentPath, const ThumbnailOptions& options);

} // namespace tavrel::frames
