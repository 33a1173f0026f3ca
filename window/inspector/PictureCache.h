#pragma once

#include "runtime/FileKey.h"

#include <QImage>

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>

namespace tavrel::inspector {

// A quick-look as the window draws it.
struct Picture {
    QImage image;
    int markedLines = 0;
    int recordsPerLine = 0;
};

// The quick-looks drawn last, one per file and channel, the one unused longest let go first
// when more are kept than `capacity`. Safe to call from several threads.
class PictureCache final {
public:
    explicit PictureCache(std::size_t capacity);

    // The picture of this version of the file, now the last to be let go.
    std::optional<Picture> Find(const std::string& path, const FileKey& key, int channel);
    // The picture kept of `path` in `channel`, of whatever version; its place is unchanged.
    std::optional<Picture> Last(const std::string& path, int channel) const;
    // Keeps the picture drawn of this version of the file, in place of any other version.
    void Keep(const std::string& path, const FileKey& key, int channel, Picture picture);

private:
    struct Kept {
        std::string path;
        FileKey key;
        int channel = 0;
        Picture picture;
    };

    // The entry of `path` in `channel`, or the end.
    template <class List> static auto Of(List& kept, const std::string& path, int channel) {
        auto at = kept.begin();
        while (at != kept.end() && (at->channel != channel || at->path != path))
            ++at;
        return at;
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::list<Kept> kept_; // the one used last at the back
};

} // namespace tavrel::inspector
