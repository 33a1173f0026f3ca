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

// How the decoded pixels are laid out in a row.
enum class JpegPixelFormat {
    Rgb24, // three bytes a pixel: red, green, blue
    Rgb32, // four bytes a pixel: the word 0xFFRRGGBB in the machine's byte order
};

// The caller's room for the decoded rows.
class JpegRows {
public:
    virtual ~JpegRows() = default;
    // Called once the size is known; false when there is no memory for the picture.
    virtual bool Allocate(int width, int height) = 0;
    virtual unsigned char* Row(int y) = 0;
};

struct JpegDecoding {
    int Width = 0;
    int Height = 0;
    int RowsDecoded = 0;
    int ErrorCode = 0; // libjpeg's code when a fatal error stopped the decoding, else 0
};

// Decodes at full scale to 24-bit colour with libjpeg's default settings, straight into
// the caller's rows. Never throws for bad data: a fatal error ends the decoding, keeps the
// rows decoded so far and sets ErrorCode. Warnings are ignored.
JpegDecoding DecodeJpegInto(const unsigned char* data, std::size_t size, JpegPixelFormat format,
                            JpegRows& rows);

} // namespace tavrel
