#include "toolkit/JpegPicture.h"

#include "toolkit/JpegDecoder.h"

#include <QFile>

#include <stdexcept>

namespace tavrel {

namespace {

// Rows that libjpeg never delivered show libjpeg's own grey for missing data.
constexpr QRgb MissingRowColour = 0xFF808080u;

// The whole file; Qt's file layer also reaches the pictures compiled in (":/name").
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    bytes.assign(data.begin(), data.end());
    return true;
}

QImage ToImage(const DecodedJpeg& decoded) {
    if (decoded.Rgb.empty())
        return {};
    QImage image(decoded.Width, decoded.Height, QImage::Format_RGB32);
    if (image.isNull())
        return {}; // no memory for it: nothing to draw
    image.fill(MissingRowColour);
    const std::size_t stride = static_cast<std::size_t>(decoded.Width) * 3;
    for (int y = 0; y < decoded.RowsDecoded; ++y) {
        const unsigned char* source = decoded.Rgb.data() + stride * static_cast<std::size_t>(y);
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < decoded.Width; ++x, source += 3)
            target[x] = qRgb(source[0], source[1], source[2]);
    }
    return image;
}

} // namespace

JpegPicture JpegPicture::LoadFromFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
        throw std::runtime_error("Cannot open file " + path);
    return FromData(std::move(bytes));
}

JpegPicture JpegPicture::FromData(std::vector<unsigned char> bytes) {
    JpegPicture picture;
    if (!bytes.empty()) {
        const JpegHeader header = ReadJpegHeader(bytes.data(), bytes.size());
        picture.width_ = header.Width;
        picture.height_ = header.Height;
    }
    picture.bytes_ = std::make_shared<const std::vector<unsigned char>>(std::move(bytes));
    return picture;
}

const QImage& JpegPicture::Pixels() {
    if (!decoded_ && bytes_) {
        decoded_ = true;
        const DecodedJpeg decoded = DecodeJpeg(bytes_->data(), bytes_->size());
        pixels_ = ToImage(decoded);
        pendingError_ = decoded.ErrorCode;
    }
    return pixels_;
}

int JpegPicture::TakeDecodeError() {
    const int code = pendingError_;
    pendingError_ = 0;
    return code;
}

} // namespace tavrel
