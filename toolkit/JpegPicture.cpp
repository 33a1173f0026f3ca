#include "toolkit/JpegPicture.h"

#include "toolkit/JpegDecoder.h"

#include <QFile>

#include <algorithm>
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

// libjpeg writes straight into the picture's rows, in the picture's own pixel layout.
class ImageRows final : public JpegRows {
public:
    QImage Image;
    bool Allocate(int width, int height) override {
        Image = QImage(width, height, QImage::Format_RGB32);
        return !Image.isNull();
    }
    unsigned char* Row(int y) override { return Image.scanLine(y); }
};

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
        ImageRows rows;
        const JpegDecoding decoding =
            DecodeJpegInto(bytes_->data(), bytes_->size(), JpegPixelFormat::Rgb32, rows);
        for (int y = decoding.RowsDecoded; y < rows.Image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(rows.Image.scanLine(y));
            std::fill(row, row + rows.Image.width(), MissingRowColour);
        }
        pixels_ = std::move(rows.Image);
        pendingError_ = decoding.ErrorCode;
    }
    return pixels_;
}

int JpegPicture::TakeDecodeError() {
    const int code = pendingError_;
    pendingError_ = 0;
    return code;
}

} // namespace tavrel
