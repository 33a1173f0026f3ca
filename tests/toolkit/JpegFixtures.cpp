/*
 * Builds JPEG byte vectors with libjpeg and damages them for the decoder tests. EncodeJpeg
 * compresses pixels produced by a callback into memory. The damaging helpers take their input by
 * value, find segments by scanning for 0xFF marker pairs through FindMarker and ScanDataStart,
 * rewrite or insert bytes in that copy and return it. Quadrants and QuadrantsJpeg define the
 * four-colour picture that both decoder test files compare against.
 */
#include "tests/toolkit/JpegFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace tavrel::test {

namespace {

constexpr unsigned char SOF0 = 0xC0;
constexpr unsigned char DHT = 0xC4;
constexpr unsigned char SOS = 0xDA;
constexpr unsigned char EOI = 0xD9;

} // namespace

Bytes EncodeJpeg(int width, int height, const std::function<Rgb(int x, int y)>& pixel,
                 bool grayscale) {
    // Uses libjpeg's standard error manager, whose default handling ends the program on an error
    // instead of throwing.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and sets size when compression finishes, which is why
    // the buffer is copied and then released with std::free below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = grayscale ? 1 : 3;
    cinfo.in_color_space = grayscale ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Sized for three channels even in grey mode, where only the first width bytes are written.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = pixel(x, y);
            if (grayscale) {
                // The green channel serves as the grey level.
                row[static_cast<std::size_t>(x)] = static_cast<unsigned char>(colour.G);
            } else {
                auto* target = row.data() + static_cast<std::size_t>(x) * 3;
                target[0] = static_cast<unsigned char>(colour.R);
                target[1] = static_cast<unsigned char>(colour.G);
                target[2] = static_cast<unsigned char>(colour.B);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied out before the compressor is destroyed and the buffer freed.
    Bytes jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return jpeg;
}

std::size_t ScanDataStart(const Bytes& jpeg) {
    const std::size_t sos = FindMarker(jpeg, SOS);
    // The big-endian segment length at sos + 2 and sos + 3 counts itself but not the marker; an
    // SOS at 600 with length 12 gives 600 + 2 + 12 = 614.
    return sos + 2 + (std::size_t{jpeg[sos + 2]} << 8 | jpeg[sos + 3]);
}

std::size_t FindMarker(const Bytes& jpeg, unsigned char code, std::size_t from) {
    // The i + 1 < size bound keeps the pair read in range, so a lone 0xFF in the last byte is
    // never matched.
    for (std::size_t i = from; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code)
            return i;
    }
    throw std::runtime_error("marker not found");
}

Bytes WithImpossibleHuffmanTable(Bytes jpeg) {
    // Counts of codes by length follow the marker, its length and the table's class/id.
    // Moving three codes to length 1 keeps the total, so the header still reads well.
    const std::size_t counts = FindMarker(jpeg, DHT) + 5;
    // The donor is the first length count after length 1 that holds at least three codes.
    std::size_t donor = counts + 1;
    while (jpeg[donor] < 3)
        ++donor;
    jpeg[donor] = static_cast<unsigned char>(jpeg[donor] - 3);
    jpeg[counts] = static_cast<unsigned char>(jpeg[counts] + 3);
    return jpeg;
}

Bytes WithSecondScan(Bytes jpeg) {
    const std::size_t sos = FindMarker(jpeg, SOS);
    const Bytes header(jpeg.begin() + static_cast<std::ptrdiff_t>(sos),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(ScanDataStart(jpeg)));
    const std::size_t eoi = jpeg.size() - 2;
    if (jpeg[eoi] != 0xFF || jpeg[eoi + 1] != EOI)
        throw std::runtime_error("no end marker");
    // Inserting just before EOI places the copied SOS segment right after the first scan's data.
    // The 64 zero bytes then go between that header and EOI as the second scan's data.
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(eoi), header.begin(), header.end());
    jpeg.insert(jpeg.end() - 2, 64, 0x00);
    return jpeg;
}

Bytes CutInScan(const Bytes& jpeg, double share) {
    const std::size_t start = ScanDataStart(jpeg);
    const auto keep =
        static_cast<std::size_t>(static_cast<double>(jpeg.size() - 2 - start) * share);
    return {jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(start + keep)};
}

Bytes WithNoiseInScan(Bytes jpeg, std::size_t count) {
    const std::size_t start = ScanDataStart(jpeg);
    // Midpoint of the compressed data, between its start and the EOI.
    std::size_t middle = start + (jpeg.size() - 2 - start) / 2;
    if (jpeg[middle - 1] == 0xFF)
        ++middle; // keep a stuffed 0xFF 0x00 whole
    if (middle + count >= jpeg.size() - 2)
        throw std::runtime_error("scan too short for noise");
    unsigned state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        // A fixed seed makes the noise the same on every run; (state >> 16) % 0xFF gives values
        // from 0 to 254.
        state = state * 1103515245u + 12345u;
        // No 0xFF: noise, not markers.
        jpeg[middle + i] = static_cast<unsigned char>((state >> 16) % 0xFF);
    }
    return jpeg;
}

Bytes WithFrameSize(Bytes jpeg, int width, int height) {
    // SOF0: marker, length (2), precision (1), height (2), width (2).
    const std::size_t sof = FindMarker(jpeg, SOF0);
    // Height and then width are stored big-endian at offsets 5 to 8 from the marker.
    jpeg[sof + 5] = static_cast<unsigned char>(height >> 8);
    jpeg[sof + 6] = static_cast<unsigned char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<unsigned char>(width >> 8);
    jpeg[sof + 8] = static_cast<unsigned char>(width & 0xFF);
    return jpeg;
}

std::string AsString(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Splits at x = 24 and y = 16: red and green on top, blue and white below.
Rgb Quadrants(int x, int y) {
    if (y < QuadrantsHeight / 2)
        return x < QuadrantsWidth / 2 ? Rgb{230, 20, 20} : Rgb{20, 200, 40};
    return x < QuadrantsWidth / 2 ? Rgb{30, 40, 220} : Rgb{250, 250, 250};
}

Bytes QuadrantsJpeg() {
    return EncodeJpeg(QuadrantsWidth, QuadrantsHeight, Quadrants);
}

} // namespace tavrel::test
