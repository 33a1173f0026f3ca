#include "toolkit/JpegPicture.h"

#include "runtime/InOutError.h"
#include "runtime/PlainFile.h"
#include "toolkit/JpegDecoder.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace tavrel {

namespace {

// Rows that libjpeg never delivered show libjpeg's own grey for missing data.
constexpr QRgb MissingRowColour = 0xFF808080u;

// A thumbnail is a small preview (the area shows 512 x 270 pixels; even a 2048 x 1080
// picture at top quality is a few MiB). 64 MiB is far above any real one, yet keeps a
// stray disk image or video named like a thumbnail from being read whole into memory.
constexpr std::int64_t MaxPictureFileSize = std::int64_t{64} * 1024 * 1024;

// The whole file; the pictures compiled in (":/name") come through Qt's file layer.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    if (path.starts_with(":/")) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = file.readAll();
        bytes.assign(data.begin(), data.end());
        return true;
    }
    try {
        bytes = ReadPlainFile(path, MaxPictureFileSize);
        return true;
    } catch (const EInOutError&) {
        return false;
    }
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
