#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {

struct Rgb {
    int R = 0;
    int G = 0;
    int B = 0;
};

using Bytes = std::vector<unsigned char>;

// A baseline JPEG (libjpeg's defaults, quality 95) of the given pixels.
Bytes EncodeJpeg(int width, int height, const std::function<Rgb(int x, int y)>& pixel,
                 bool grayscale = false);

// The position of the first marker 0xFF `code` at or after `from`; throws when absent.
std::size_t FindMarker(const Bytes& jpeg, unsigned char code, std::size_t from = 0);

// Where the compressed data of the first scan starts: after its SOS segment.
std::size_t ScanDataStart(const Bytes& jpeg);

// Damage that libjpeg finds only once it decodes: the first Huffman table claims three
// codes of length 1, which no prefix code can hold.
Bytes WithImpossibleHuffmanTable(Bytes jpeg);
// A second scan after the image's only one.
Bytes WithSecondScan(Bytes jpeg);
// The compressed data cut off after the given share of it (no end marker).
Bytes CutInScan(const Bytes& jpeg, double share);
// `count` bytes of the compressed data, from its middle on, overwritten with noise that
// holds no markers.
Bytes WithNoiseInScan(Bytes jpeg, std::size_t count);
// The frame header's size replaced.
Bytes WithFrameSize(Bytes jpeg, int width, int height);

std::string AsString(const Bytes& bytes);

// The picture both decoder tests look at: 48 x 32 in quadrants, red, green / blue, white,
// split at 24 and 16.
inline constexpr int QuadrantsWidth = 48;
inline constexpr int QuadrantsHeight = 32;
Rgb Quadrants(int x, int y);
Bytes QuadrantsJpeg();
// The middle of each quadrant, away from the blurred edges.
inline constexpr std::array<std::pair<int, int>, 4> QuadrantMiddles{
    {{6, 4}, {40, 4}, {6, 26}, {40, 26}}};
// How far a decoded colour may lie from the one encoded, per channel.
inline constexpr int ColourTolerance = 24;

} // namespace tavrel::test
