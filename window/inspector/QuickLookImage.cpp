#include "window/inspector/QuickLookImage.h"

namespace tavrel::inspector {

QImage ToImage(const frames::QuickLook& look) {
    if (look.width <= 0 || look.height <= 0 ||
        look.pixels.size() <
            static_cast<std::size_t>(look.width) * static_cast<std::size_t>(look.height))
        return {};
    QImage image(look.width, look.height, QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(look.width);
    for (int y = 0; y < look.height; ++y) {
        const std::uint8_t* grey = look.pixels.data() + static_cast<std::size_t>(y) * width;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::size_t x = 0; x < width; ++x)
            line[x] = qRgb(grey[x], grey[x], grey[x]);
    }
    // The core marks one pixel in black or white, which is easily missed; a few red ones
    // at the edge of the scan stand out.
    for (const int row : look.markedRows)
        if (row >= 0 && row < look.height)
            for (int x = 0; x < MarkWidth && x < look.width; ++x)
                image.setPixel(x, row, MarkColor);
    return image;
}

} // namespace tavrel::inspector
