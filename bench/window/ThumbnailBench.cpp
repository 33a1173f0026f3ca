// Loading a thumbnail and drawing it for the first time, against libjpeg decoding the
// same file on its own.
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "toolkit/Image.h"
#include "tests/support/DecodedJpeg.h"
#include "toolkit/JpegDecoder.h"
#include "toolkit/JpegPicture.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace tavrel::bench {
namespace {

// The thumbnail area of the main window.
constexpr int ViewWidth = 512;
constexpr int ViewHeight = 270;

// Cloud-like bands with fine grain, so the file holds as much detail as a real pass.
QImage DrawPass(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 grain(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double cloud = 0.5 + 0.25 * std::sin(x * 0.031 + std::sin(y * 0.017) * 3.0) +
                                 0.25 * std::sin(y * 0.043 + x * 0.007);
            const int level = std::clamp(static_cast<int>(cloud * 200.0) + noise(grain), 0, 255);
            row[x] = qRgb(level, std::clamp(level + 10, 0, 255), std::clamp(level + 25, 0, 255));
        }
    }
    return image;
}

// Thumbnails written once per size.
const std::string& ThumbnailFile(int width, int height) {
    static SegmentFolder folder;
    static std::map<std::pair<int, int>, std::string> files;
    auto& path = files[{width, height}];
    if (path.empty()) {
        path = folder.File("pass-" + std::to_string(width) + "x" + std::to_string(height) +
                           ".thumb.jpg");
        QImageWriter writer(QString::fromStdString(path), "jpeg");
        writer.setQuality(85);
        if (!writer.write(DrawPass(width, height)))
            throw std::runtime_error("cannot write " + path);
    }
    return path;
}

// libjpeg alone, used as a program would that wants RGB rows and nothing else: its own
// file source, every row handed over in one call, the output left uninitialised.
bool DecodeWithLibjpeg(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t{cinfo.output_width} * 3;
    const auto pixels =
        std::make_unique_for_overwrite<unsigned char[]>(stride * cinfo.output_height);
    std::vector<JSAMPROW> rows(cinfo.output_height);
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = pixels.get() + stride * y;
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                            cinfo.output_height - cinfo.output_scanline);
    benchmark::DoNotOptimize(pixels.get());
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return true;
}

void SetSizeLabel(benchmark::State& state) {
    state.SetLabel(std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)));
}

void BM_ThumbnailLibjpeg(benchmark::State& state) {
    const std::string& path =
        ThumbnailFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        if (!DecodeWithLibjpeg(path)) {
            state.SkipWithError("cannot open the thumbnail");
            break;
        }
    }
    SetSizeLabel(state);
}

// The project's decoder alone: reading the file and DecodeJpeg, no Qt.
void BM_ThumbnailDecodeJpeg(benchmark::State& state) {
    const std::string& path =
        ThumbnailFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
        const DecodedJpeg decoded = DecodeJpeg(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(decoded.Rgb.data());
    }
    SetSizeLabel(state);
}

// What a click on a segment costs: the load, then the thumbnail area's first paint, which
// decodes the picture and draws it into the window's surface.
void BM_ThumbnailLoadAndPaint(benchmark::State& state) {
    const std::string& path =
        ThumbnailFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Image thumbnail;
    thumbnail.resize(ViewWidth, ViewHeight);
    QImage surface(ViewWidth, ViewHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        thumbnail.SetPicture(JpegPicture::LoadFromFile(path));
        thumbnail.render(&surface);
    }
    SetSizeLabel(state);
}

// Both in the same iterations, taking turns.
void BM_ThumbnailPaired(benchmark::State& state) {
    const std::string& path =
        ThumbnailFile(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Image thumbnail;
    thumbnail.resize(ViewWidth, ViewHeight);
    QImage surface(ViewWidth, ViewHeight, QImage::Format_RGB32);
    const auto libjpeg = [&] {
        if (!DecodeWithLibjpeg(path))
            throw std::runtime_error("cannot open the thumbnail");
    };
    RunPaired(state, {.Run = libjpeg}, {.Run = [&] {
                  thumbnail.SetPicture(JpegPicture::LoadFromFile(path));
                  thumbnail.render(&surface);
              }});
    SetSizeLabel(state);
}

BENCHMARK(BM_ThumbnailLibjpeg)->Args({512, 270})->Args({2048, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailDecodeJpeg)
    ->Args({512, 270})
    ->Args({2048, 1080})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailLoadAndPaint)
    ->Args({512, 270})
    ->Args({2048, 1080})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailPaired)
    ->Args({512, 270})
    ->Args({2048, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
