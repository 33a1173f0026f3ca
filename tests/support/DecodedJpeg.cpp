/*
 * Lets DecodeJpegInto fill a plain vector: VectorRows sizes the vector once the decoder reports
 * the picture's size and hands out row pointers into it. DecodeJpeg then copies the size, the rows
 * decoded and the error code from the result.
 */
#include "tests/support/DecodedJpeg.h"

#include <new>

namespace tavrel {
namespace {

constexpr std::size_t RgbBytes = 3;

class VectorRows final : public JpegRows {
public:
    explicit VectorRows(std::vector<unsigned char>& rgb) : rgb_(rgb) {}
    // The stride is the width times 3 bytes; 100 by 50 pixels gives a stride of 300 and 15000
    // bytes. A failed resize returns false instead of throwing.
    bool Allocate(int width, int height) override {
        stride_ = static_cast<std::size_t>(width) * RgbBytes;
        try {
            rgb_.resize(stride_ * static_cast<std::size_t>(height));
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Row y starts y strides into the buffer.
    unsigned char* Row(int y) override {
        return rgb_.data() + stride_ * static_cast<std::size_t>(y);
    }

private:
    std::vector<unsigned char>& rgb_;
    std::size_t stride_ = 0;
};

} // namespace

DecodedJpeg DecodeJpeg(const unsigned char* data, std::size_t size) {
    DecodedJpeg out;
    VectorRows rows(out.Rgb);
    const JpegDecoding decoding = DecodeJpegInto(data, size, JpegPixelFormat::Rgb24, rows);
    out.Width = decoding.Width;
    out.Height = decoding.Height;
    out.RowsDecoded = decoding.RowsDecoded;
    out.ErrorCode = decoding.ErrorCode;
    return out;
}

} // namespace tavrel
