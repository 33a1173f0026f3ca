/*
 * Checks the libjpeg-based header reader and decoder against a 48 x 32 four-colour fixture and
 * against damaged copies of it. ReadJpegHeader refuses bad input by throwing EJpegError.
 * DecodeJpeg never throws here; it reports through the returned DecodedJpeg, which carries an
 * ErrorCode, a RowsDecoded count and an RGB buffer of three bytes per pixel. Several tests call
 * both functions on the same bytes. They show that a header refusal comes back from DecodeJpeg
 * with the same libjpeg code, that damage libjpeg only warns about leaves ErrorCode at 0, and that
 * fatal errors found after the header keep the rows already done.
 */
#include "toolkit/JpegDecoder.h"
#include "tests/support/DecodedJpeg.h"
#include "tests/toolkit/JpegFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include <jerror.h>

namespace tavrel {
namespace {

using test::Bytes;
using test::Rgb;

using test::ColourTolerance;
using test::Quadrants;

// Taken from the shared fixture, so every index and size check below matches the picture
// QuadrantsJpeg encodes.
constexpr int Width = test::QuadrantsWidth;
constexpr int Height = test::QuadrantsHeight;

Bytes GoodJpeg() {
    return test::QuadrantsJpeg();
}

Rgb PixelAt(const DecodedJpeg& decoded, int x, int y) {
    // Rows are packed with no padding, so pixel (x, y) starts at byte (y * Width + x) * 3; for
    // (40, 26) that is (26 * 48 + 40) * 3 = 3864.
    const auto* p = decoded.Rgb.data() + static_cast<std::size_t>((y * Width + x) * 3);
    return {p[0], p[1], p[2]};
}

// Each channel is compared on its own within ColourTolerance, because lossy encoding shifts
// colours slightly; where labels the failing point.
void ExpectNear(const Rgb& actual, const Rgb& expected, const std::string& where) {
    EXPECT_NEAR(actual.R, expected.R, ColourTolerance) << where;
    EXPECT_NEAR(actual.G, expected.G, ColourTolerance) << where;
    EXPECT_NEAR(actual.B, expected.B, ColourTolerance) << where;
}

// Only quadrant middles above rows are checked, so a partial decode can be judged on its top part;
// with rows 8, only (6, 4) and (40, 4) are looked at, and with 0 none are.
void ExpectQuadrants(const DecodedJpeg& decoded, int rows) {
    for (const auto& [x, y] : test::QuadrantMiddles) {
        if (y < rows)
            ExpectNear(PixelAt(decoded, x, y), Quadrants(x, y),
                       "at " + std::to_string(x) + "," + std::to_string(y));
    }
}

// Turns the throw into a value: the EJpegError code when the header is refused, or 0 when
// ReadJpegHeader returns, so the case tables can compare codes directly.
int HeaderError(const Bytes& bytes) {
    try {
        ReadJpegHeader(bytes.data(), bytes.size());
    } catch (const EJpegError& error) {
        return error.Code();
    }
    return 0;
}

TEST(JpegDecoder, ReadsTheHeaderAndDecodesToRgb) {
    const Bytes jpeg = GoodJpeg();
    const JpegHeader header = ReadJpegHeader(jpeg.data(), jpeg.size());
    EXPECT_EQ(header.Width, Width);
    EXPECT_EQ(header.Height, Height);
    // Colour pictures from EncodeJpeg are stored as YCbCr, so the decoder has to convert them to
    // RGB.
    EXPECT_EQ(header.ColorSpace, JCS_YCbCr);

    const DecodedJpeg decoded = DecodeJpeg(jpeg.data(), jpeg.size());
    EXPECT_EQ(decoded.ErrorCode, 0);
    EXPECT_EQ(decoded.Width, Width);
    EXPECT_EQ(decoded.Height, Height);
    EXPECT_EQ(decoded.RowsDecoded, Height);
    // ASSERT rather than EXPECT, because PixelAt below would read past a shorter buffer.
    ASSERT_EQ(decoded.Rgb.size(), std::size_t{Width * Height * 3});
    ExpectQuadrants(decoded, Height);
}

TEST(JpegDecoder, GreyPicturesComeOutAsRgb) {
    const Bytes jpeg = test::EncodeJpeg(
        Width, Height,
        [](int x, int) {
            // Grey encoding keeps only the green channel, so the halves become levels 60 and 200,
            // and all three RGB channels should come back equal.
            return x < Width / 2 ? Rgb{0, 60, 0} : Rgb{0, 200, 0};
        },
        true);
    EXPECT_EQ(ReadJpegHeader(jpeg.data(), jpeg.size()).ColorSpace, JCS_GRAYSCALE);
    const DecodedJpeg decoded = DecodeJpeg(jpeg.data(), jpeg.size());
    ASSERT_EQ(decoded.ErrorCode, 0);
    ASSERT_EQ(decoded.Rgb.size(), std::size_t{Width * Height * 3});
    // x = 4 lies left of the split at 24, and x = 44 lies right of it.
    ExpectNear(PixelAt(decoded, 4, 10), {60, 60, 60}, "dark half");
    ExpectNear(PixelAt(decoded, 44, 10), {200, 200, 200}, "light half");
}

TEST(JpegDecoder, ErrorTextCarriesTheCode) {
    // what() must carry the numeric code in exactly this form; JpegTest builds its expected error
    // box text the same way.
    EXPECT_STREQ(EJpegError(53).what(), "JPEG error #53");
    EXPECT_EQ(EJpegError(53).Code(), 53);
}

// One header the reader must refuse, with the libjpeg code it is expected to give.
struct RefusedHeader {
    const char* Name;
    Bytes Data;
    int Code;
};

TEST(JpegDecoder, RefusedHeadersGiveLibjpegsCode) {
    const Bytes good = GoodJpeg();
    const std::string text = "Just some text, no picture here.\n";
    // The cases fail at different points while the header is read: no start marker, no bytes at
    // all, a start marker with nothing after it, data ending before any scan, and frame sizes
    // libjpeg itself rejects.
    const RefusedHeader cases[] = {
        {"text file", Bytes(text.begin(), text.end()), JERR_NO_SOI},
        {"empty", Bytes{}, JERR_INPUT_EMPTY},
        {"start marker only", Bytes{0xFF, 0xD8}, JERR_NO_IMAGE},
        {"cut before the scan", Bytes(good.begin(), good.begin() + 100), JERR_NO_IMAGE},
        {"zero height", test::WithFrameSize(good, Width, 0), JERR_EMPTY_IMAGE},
        {"wider than libjpeg takes", test::WithFrameSize(good, 65535, 8), JERR_IMAGE_TOO_BIG},
    };
    for (const auto& refused : cases) {
        EXPECT_EQ(HeaderError(refused.Data), refused.Code) << refused.Name;
        // Decoding the same bytes stops at the same point with the same code.
        const DecodedJpeg decoded = DecodeJpeg(refused.Data.data(), refused.Data.size());
        EXPECT_EQ(decoded.ErrorCode, refused.Code) << refused.Name;
        // A header failure leaves no rows counted and no pixel buffer.
        EXPECT_EQ(decoded.RowsDecoded, 0) << refused.Name;
        EXPECT_TRUE(decoded.Rgb.empty()) << refused.Name;
    }
}

TEST(JpegDecoder, HugeClaimedSizeIsRefusedBeforeAllocating) {
    // 65500 x 65500 passes libjpeg's own checks but would need 12 GB.
    const Bytes huge = test::WithFrameSize(GoodJpeg(), 65500, 65500);
    // The header reader accepts this size. The JERR_IMAGE_TOO_BIG refusal therefore comes only
    // from DecodeJpeg, and it leaves no pixel buffer.
    EXPECT_EQ(HeaderError(huge), 0);
    const DecodedJpeg decoded = DecodeJpeg(huge.data(), huge.size());
    EXPECT_EQ(decoded.ErrorCode, JERR_IMAGE_TOO_BIG);
    EXPECT_TRUE(decoded.Rgb.empty());
    EXPECT_EQ(decoded.RowsDecoded, 0);
}

TEST(JpegDecoder, DamageLibjpegOnlyWarnsAboutDecodesWithoutError) {
    const Bytes good = GoodJpeg();
    const struct {
        const char* Name;
        Bytes Data;
        int IntactRows; // rows that must still show the picture
    } cases[] = {
        // Past the first row of blocks (16 rows), which must be intact.
        {"cut in the middle of the scan", test::CutInScan(good, 0.6), 8},
        {"noise in the scan", test::WithNoiseInScan(good, 24), 0},
        {"no end marker", Bytes(good.begin(), good.end() - 2), Height},
    };
    // RowsDecoded stays at the full height even when the data is cut or scrambled. Only the first
    // IntactRows are checked for colour, and 0 means none are checked in the noise case.
    for (const auto& damaged : cases) {
        const DecodedJpeg decoded = DecodeJpeg(damaged.Data.data(), damaged.Data.size());
        EXPECT_EQ(decoded.ErrorCode, 0) << damaged.Name;
        EXPECT_EQ(decoded.RowsDecoded, Height) << damaged.Name;
        ExpectQuadrants(decoded, damaged.IntactRows);
    }
}

TEST(JpegDecoder, FatalErrorsWhileDecodingKeepTheRowsDone) {
    const Bytes good = GoodJpeg();
    const struct {
        const char* Name;
        Bytes Data;
        int Code;
        int Rows;
    } cases[] = {
        // Found when the scan starts: nothing decoded.
        {"impossible Huffman table", test::WithImpossibleHuffmanTable(good), JERR_BAD_HUFF_TABLE,
         0},
        // Found after the last row, while finishing.
        {"second scan", test::WithSecondScan(good), JERR_EOI_EXPECTED, Height},
    };
    for (const auto& damaged : cases) {
        // HeaderError 0 shows that these faults lie past the header, so the codes DecodeJpeg
        // reports come from the decoding stage.
        EXPECT_EQ(HeaderError(damaged.Data), 0) << damaged.Name;
        const DecodedJpeg decoded = DecodeJpeg(damaged.Data.data(), damaged.Data.size());
        EXPECT_EQ(decoded.ErrorCode, damaged.Code) << damaged.Name;
        EXPECT_EQ(decoded.RowsDecoded, damaged.Rows) << damaged.Name;
        EXPECT_EQ(decoded.Width, Width) << damaged.Name;
        EXPECT_EQ(decoded.Height, Height) << damaged.Name;
        // The buffer keeps its full size even when no rows were done, so any rows already decoded
        // stay in place beside the error code.
        ASSERT_EQ(decoded.Rgb.size(), std::size_t{Width * Height * 3}) << damaged.Name;
        ExpectQuadrants(decoded, damaged.Rows);
    }
}

TEST(JpegDecoder, EveryPrefixOfAFileIsHandled) {
    // Whatever the cut, a refused header throws EJpegError and decoding returns normally;
    // a cut in the compressed data is only warned about.
    const Bytes jpeg = GoodJpeg();
    // Offset where the compressed data begins; every prefix at least this long holds a complete
    // header, so from there on only warnings can follow.
    const std::size_t scan = test::ScanDataStart(jpeg);
    // size runs up to and including the full length, so the empty prefix and the whole file are
    // both tried.
    for (std::size_t size = 0; size <= jpeg.size(); ++size) {
        const Bytes prefix(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(size));
        const int headerError = HeaderError(prefix);
        const DecodedJpeg decoded = DecodeJpeg(prefix.data(), prefix.size());
        if (headerError != 0) {
            EXPECT_EQ(decoded.ErrorCode, headerError) << size;
        }
        if (size >= scan) {
            EXPECT_EQ(decoded.ErrorCode, 0) << size;
        }
        // Any decode without an error code reports every row, even when the data stops early.
        if (decoded.ErrorCode == 0) {
            EXPECT_EQ(decoded.RowsDecoded, Height) << size;
        }
    }
}

} // namespace
} // namespace tavrel
