#include "frames/ThumbnailPicture.h"
#include "frames/JpegWriter.h"
#include "tests/support/DecodedJpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

namespace tavrel::frames {
namespace {

// A quick-look whose line r is grey r % 200 + 20 all through, with the given lines marked
// as the quick-look marks them.
QuickLook Lines(int height, std::vector<int> marked = {}) {
    QuickLook look;
    look.width = QuickLookWidth;
    look.height = height;
    look.pixels.resize(static_cast<std::size_t>(QuickLookWidth) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        std::fill_n(look.pixels.begin() + static_cast<std::ptrdiff_t>(row) * QuickLookWidth,
                    QuickLookWidth, static_cast<std::uint8_t>(row % 200 + 20));
    for (const int row : marked)
        look.pixels[static_cast<std::size_t>(row) * QuickLookWidth] =
            row % 200 + 20 >= 128 ? 0 : 255;
    look.markedRows = std::move(marked);
    return look;
}

int Grey(const QuickLook& look, int row, int x = 100) {
    return look.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(look.width) +
                       static_cast<std::size_t>(x)];
}

TEST(ThumbnailPictureTest, ShorterSegmentsStayAsTheyAre) {
    for (const int height : {1, 100, 270}) {
        const QuickLook look = Lines(height, {0});
        const QuickLook fitted = FitThumbnail(look);
        EXPECT_EQ(fitted.height, height);
        EXPECT_EQ(fitted.pixels, look.pixels);
        EXPECT_EQ(fitted.markedRows, look.markedRows);
    }
}

TEST(ThumbnailPictureTest, LongerSegmentsAreAveragedDownTo270LinesInOrder) {
    // Twice the lines: each line of the thumbnail is the mean of two, first at the top.
    const QuickLook twice = FitThumbnail(Lines(540));
    ASSERT_EQ(twice.width, QuickLookWidth);
    ASSERT_EQ(twice.height, ThumbnailHeight);
    ASSERT_EQ(twice.pixels.size(), static_cast<std::size_t>(QuickLookWidth * ThumbnailHeight));
    for (int row : {0, 1, 99, 100, 269}) {
        const int a = (2 * row) % 200 + 20;
        const int b = (2 * row + 1) % 200 + 20;
        EXPECT_EQ(Grey(twice, row), (a + b + 1) / 2) << row;
    }
    // Any length: every line counted once, so the picture keeps its mean brightness.
    for (const int height : {271, 1000, 2701}) {
        const QuickLook look = Lines(height);
        const QuickLook fitted = FitThumbnail(look);
        EXPECT_EQ(fitted.height, ThumbnailHeight) << height;
        const auto mean = [](const QuickLook& l) {
            return std::accumulate(l.pixels.begin(), l.pixels.end(), 0.0) /
                   static_cast<double>(l.pixels.size());
        };
        EXPECT_NEAR(mean(fitted), mean(look), 0.6) << height;
    }
}

TEST(ThumbnailPictureTest, AMarkedLineMarksTheLineItFallsInto) {
    // Four lines to one: lines 2 and 3 fall into line 0, 539 and 540 into 134 and 135, 1079
    // into the last.
    const QuickLook fitted = FitThumbnail(Lines(1080, {2, 3, 539, 540, 1079}));
    EXPECT_EQ(fitted.markedRows, (std::vector<int>{0, 134, 135, 269}));
    for (const int row : fitted.markedRows) {
        const int left = Grey(fitted, row, 0);
        EXPECT_EQ(left, Grey(fitted, row, 1) >= 128 ? 0 : 255) << row;
    }
    // An unmarked line's left pixel is a pixel like the others.
    EXPECT_EQ(Grey(fitted, 1, 0), Grey(fitted, 1, 1));
}

TEST(ThumbnailPictureTest, GreyJpegDecodesToThePicture) {
    const QuickLook look = Lines(270);
    const std::vector<std::uint8_t> jpeg = EncodeGreyJpeg(look.pixels, look.width, look.height, 90);
    const DecodedJpeg decoded = DecodeJpeg(jpeg.data(), jpeg.size());
    ASSERT_EQ(decoded.ErrorCode, 0);
    EXPECT_EQ(decoded.Width, 512);
    EXPECT_EQ(decoded.Height, 270);
    double difference = 0;
    for (std::size_t i = 0; i < look.pixels.size(); ++i)
        difference += std::abs(int{decoded.Rgb[3 * i]} - int{look.pixels[i]});
    EXPECT_LT(difference / static_cast<double>(look.pixels.size()), 2.0);

    EXPECT_THROW(EncodeGreyJpeg(look.pixels, 512, 271, 90), std::invalid_argument);
    EXPECT_THROW(EncodeGreyJpeg({}, 0, 0, 90), std::invalid_argument);
}

} // namespace
} // namespace tavrel::frames
