#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel {

// libjpeg's fatal error, shown as "JPEG error #<code>".
class EJpegError final : public std::runtime_error {
public:
    explicit EJpegError(int code);
    int Code() const noexcept { return code_; }

private:
    int code_;
};

struct JpegHeader {
    int Width = 0;
    int Height = 0;
    int ColorSpace = 0; // libjpeg's J_COLOR_SPACE
};

// Reads and accepts the header of an in-memory JPEG. Throws EJpegError.
JpegHeader ReadJpegHeader(const unsigned char* data, std::size_t size);

// 24-bit RGB pixels, rows packed (Width * 3 bytes each).
struct DecodedJpeg {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Rgb;
    int RowsDecoded = 0;
    int ErrorCode = 0; // libjpeg's code when a fatal error stopped the decoding, else 0
};

// Decodes at full scale with libjpeg's default settings. Never throws for bad data:
// a fatal error ends the decoding, keeps the rows decoded so far and sets ErrorCode.
// Warnings are ignored.
DecodedJpeg DecodeJpeg(const unsigned char* data, std::size_t size);

} // namespace tavrel
