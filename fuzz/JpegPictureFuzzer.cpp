// Any bytes as a thumbnail file, through the decoder and the preview's picture: nothing
// may crash, and both must agree on the size, the error and the pixels decoded.
#include "fuzz/FuzzCheck.h"
#include "tests/support/DecodedJpeg.h"
#include "toolkit/JpegDecoder.h"
#include "toolkit/JpegPicture.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using tavrel::fuzz::Check;

// A decoded picture may hold at most 100 million pixels; CheckDecoded asserts this of every direct
// decode.
constexpr std::size_t MaxPixels = 100'000'000;
// Pictures of up to 4 million pixels are decoded a second time for comparison: 2000 x 2000 is,
// 2001 x 2000 is not.
constexpr std::size_t CompareLimit = 4'000'000;

// Holds one direct decode to its rules: no pixels only with an error code and no rows; otherwise
// three bytes per pixel, and either an error or every row decoded.
void CheckDecoded(const tavrel::DecodedJpeg& decoded) {
    Check(decoded.RowsDecoded >= 0 && decoded.RowsDecoded <= decoded.Height,
          "rows decoded within the picture");
    if (decoded.Rgb.empty()) {
        Check(decoded.ErrorCode != 0, "no pixels only after an error");
        Check(decoded.RowsDecoded == 0, "no rows without pixels");
        return;
    }
    const auto width = static_cast<std::size_t>(decoded.Width);
    const auto height = static_cast<std::size_t>(decoded.Height);
    Check(decoded.Width > 0 && decoded.Height > 0, "a decoded picture has a size");
    Check(width * height <= MaxPixels, "no picture beyond the pixel limit");
    Check(decoded.Rgb.size() == width * height * 3, "three bytes a pixel");
    Check(decoded.ErrorCode != 0 || decoded.RowsDecoded == decoded.Height,
          "without an error every row is decoded");
}

// The rows decoded show in the picture as they came from libjpeg: each row's ends.
void CheckPixels(const QImage& image, const tavrel::DecodedJpeg& decoded) {
    // Bytes per row of packed RGB. At width 1 both ends are the same pixel, so it is checked
    // twice.
    const auto stride = static_cast<std::size_t>(decoded.Width) * 3;
    for (int y = 0; y < decoded.RowsDecoded; ++y) {
        const unsigned char* row = decoded.Rgb.data() + stride * static_cast<std::size_t>(y);
        for (const int x : {0, decoded.Width - 1}) {
            const unsigned char* rgb = row + static_cast<std::size_t>(x) * 3;
            Check(image.pixel(x, y) == qRgb(rgb[0], rgb[1], rgb[2]), "pixel copied unchanged");
        }
    }
}

} // namespace

// Loads the bytes as a picture. A refused header must match the direct decoder's error; otherwise
// the pixels drawn and their error must match a second, direct decode.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrel::JpegPicture picture;
    try {
        picture = tavrel::JpegPicture::FromData(std::vector<unsigned char>(data, data + size));
    } catch (const tavrel::EJpegError& error) {
        const tavrel::DecodedJpeg direct = tavrel::DecodeJpeg(data, size);
        CheckDecoded(direct);
        Check(error.Code() != 0, "a refused header has a code");
        Check(error.Code() == direct.ErrorCode, "the header's error is the decoder's");
        Check(direct.Rgb.empty(), "a refused header decodes nothing");
        // A refused header ends the input, because no picture was loaded.
        return 0;
    }
    Check(!picture.Empty(), "a loaded picture holds its bytes");

    const QImage& pixels = picture.Pixels();
    const int error = picture.TakeDecodeError();
    // TakeDecodeError hands the error over once: asked again right away, it must give 0.
    Check(picture.TakeDecodeError() == 0, "the error is reported once");
    if (!pixels.isNull())
        Check(pixels.width() == picture.Width() && pixels.height() == picture.Height(),
              "the pixels have the header's size");
    else
        Check(error != 0, "no pixels only after an error");

    // Decoding a second time costs seconds near the pixel limit; small pictures show
    // every fault a large one could.
    const auto area =
        static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height());
    // Above the limit, only the header's size and the single report of the error are checked.
    if (area <= CompareLimit) {
        const tavrel::DecodedJpeg direct = tavrel::DecodeJpeg(data, size);
        CheckDecoded(direct);
        Check(error == direct.ErrorCode, "the picture's error is the decoder's");
        Check(pixels.isNull() == direct.Rgb.empty(), "pixels exactly when the decoder gave some");
        if (!pixels.isNull()) {
            Check(pixels.width() == direct.Width && pixels.height() == direct.Height,
                  "the pixels have the decoder's size");
            CheckPixels(pixels, direct);
        }
    }
    // The same QImage object and no new error show that the first decode is kept, not run again.
    Check(&picture.Pixels() == &pixels && picture.TakeDecodeError() == 0,
          "a second draw decodes nothing again");
    return 0;
}
