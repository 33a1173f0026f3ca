#pragma once

#include "toolkit/JpegDecoder.h"

#include <cstddef>
#include <vector>

namespace tavrel {

// 24-bit RGB pixels, rows packed (Width * 3 bytes each).
struct DecodedJpeg {
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Rgb;
    int RowsDecoded = 0;
    int ErrorCode = 0; // libjpeg's code when a fatal error stopped the decoding, else 0
};

// DecodeJpegInto a buffer of its own, in Rgb24: what the tests, fuzzers and benchmarks
// compare the program's pictures with.
DecodedJpeg DecodeJpeg(const unsigned char* data, std::size_t size);

} // namespace tavrel
