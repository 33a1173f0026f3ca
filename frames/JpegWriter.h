#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tavrel::frames {

// libjpeg's fatal error while encoding: "JPEG error #<code>".
class JpegEncodeError final : public std::runtime_error {
public:
    explicit JpegEncodeError(int code);
    int Code() const noexcept { return code_; }

private:
    int code_;
};

// An 8-bit grey picture (width x height bytes, rows one after another) as a baseline
// JPEG file's bytes, with libjpeg's standard tables at `quality` (1-100). Throws
// JpegEncodeError, std::invalid_argument for a size that does not match the pixels.
std::vector<std::uint8_t> EncodeGreyJpeg(const std::vector<std::uint8_t>& pixels, int width,
                                         int height, int quality);

} // namespace tavrel::frames
