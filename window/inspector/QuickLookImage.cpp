#include "window/inspector/QuickLookImage.h"

#include <cstring>

namespace tavrel::inspector {

QImage ToImage(const frames::QuickLook& look) {
    if (look.width <= 0 || look.height <= 0 ||
        look.pixels.size() <
            static_cast<std::size_t>(look.width) * static_cast<std::size_t>(look.height))
        return {};
    QImage image(look.width, look.height, QImage::Format_Grayscale8);
    const auto width = static_cast<std::size_t>(look.width);
    for (int y = 0; y < look.height; ++y)
        std::memcpy(image.scanLine(y), look.pixels.data() + static_cast<std::size_t>(y) * width,
                    width);
    return image;
}

} // namespace tavrel::inspector
