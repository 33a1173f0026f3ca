#pragma once

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace tavrel {

// A JPEG picture: the whole file kept in memory and its header accepted on load, the
// pixels decoded when first needed. Copies share only what never changes.
class JpegPicture final {
public:
    JpegPicture() = default;

    // Reads files and compiled-in pictures (":/name"). Throws std::runtime_error
    // "Cannot open file <path>" when the file cannot be read, or is no plain file (a pipe,
    // device, socket or folder) or too large to be a thumbnail; EJpegError when its
    // header is refused. A zero-byte file loads; its error comes with the decoding.
    static JpegPicture LoadFromFile(const std::string& path);
    static JpegPicture FromData(std::vector<unsigned char> bytes);

    bool Empty() const { return !bytes_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The decoded pixels (32-bit RGB), decoding on first call; whatever was decoded
    // before a fatal error.
    const QImage& Pixels();
    // The decoding error code (0 none); after the first call it reports 0 again.
    int TakeDecodeError();

private:
    std::shared_ptr<const std::vector<unsigned char>> bytes_;
    int width_ = 0;
    int height_ = 0;
    bool decoded_ = false;
    int pendingError_ = 0;
    QImage pixels_;
};

} // namespace tavrel
