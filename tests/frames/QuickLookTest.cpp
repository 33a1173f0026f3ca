// The quick-look picture: its size, the stretch, the channel drawn and the marks.
#include "frames/QuickLook.h"
#include "runtime/InOutError.h"
#include "tests/frames/FramesFixture.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tavrel::frames {
namespace {

using testing::Spec;

// Channel 1 rises across the line, channel 2 falls; the others are flat.
std::uint16_t Ramps(int, int pixel, int channel) {
    if (channel == 1)
        return static_cast<std::uint16_t>(pixel / 2);
    if (channel == 2)
        return static_cast<std::uint16_t>(1023 - pixel / 2);
    return 300;
}

// Counts between 400 and 600, and two columns of outliers in every line drawn (0.4 %).
std::uint16_t Outliers(int, int pixel, int) {
    if (pixel == 40)
        return 1023;
    if (pixel == 80)
        return 0;
    return static_cast<std::uint16_t>(400 + pixel * 200 / 2047);
}

class QuickLookTest : public ::testing::Test {
protected:
    std::string Write(test::SegmentSpec spec) {
        const std::string path = dir.File("s" + std::to_string(++count_) + ".hpt");
        test::WriteSegment(path, spec);
        return path;
    }

    test::TempDir dir;

private:
    int count_ = 0;
};

TEST_F(QuickLookTest, AQuarterOfTheResolution) {
    struct Case {
        int frames;
        int tornBytes;
        int height;
    };
    for (const Case c : {Case{1080, 0, 270}, Case{1081, 0, 271}, Case{1081, 7, 270}, Case{3, 0, 1},
                         Case{1, 10, 0}}) {
        test::SegmentSpec spec = Spec(c.frames);
        spec.tornBytes = c.tornBytes;
        const QuickLook look = RenderQuickLook(Write(spec), 4);
        EXPECT_EQ(look.width, 512) << c.frames;
        EXPECT_EQ(look.height, c.height) << c.frames;
        EXPECT_EQ(look.pixels.size(), static_cast<std::size_t>(512 * c.height)) << c.frames;
        EXPECT_TRUE(look.markedRows.empty());
    }
}

TEST_F(QuickLookTest, StretchBetweenPercentilesAndTheChannelDrawn) {
    test::SegmentSpec spec = Spec(40);
    spec.pixel = Ramps;
    const std::string path = Write(spec);
    const QuickLook one = RenderQuickLook(path, 1);
    const QuickLook two = RenderQuickLook(path, 2);
    ASSERT_EQ(one.height, 10);
    for (int row = 0; row < one.height; ++row) {
        const auto at = [row](const QuickLook& look, int x) {
            return look.pixels[static_cast<std::size_t>(row * 512 + x)];
        };
        // A higher count is lighter: channel 1 rises to white, channel 2 falls to black.
        EXPECT_EQ(at(one, 0), 0);
        EXPECT_EQ(at(one, 511), 255);
        EXPECT_EQ(at(two, 0), 255);
        EXPECT_EQ(at(two, 511), 0);
        for (int x = 1; x < 512; ++x) {
            EXPECT_GE(at(one, x), at(one, x - 1));
            EXPECT_LE(at(two, x), at(two, x - 1));
        }
        EXPECT_NEAR(at(one, 256), 128, 3);
    }
    // A flat channel is mid grey rather than a division by zero.
    const QuickLook flat = RenderQuickLook(path, 3);
    EXPECT_EQ(flat.pixels.front(), 128);
    EXPECT_EQ(flat.pixels.back(), 128);
}

TEST_F(QuickLookTest, OutliersDoNotSetTheStretch) {
    test::SegmentSpec spec = Spec(8);
    spec.pixel = Outliers;
    const QuickLook look = RenderQuickLook(Write(spec), 5);
    ASSERT_EQ(look.height, 2);
    // Without the outliers' counts, 400 to 600 spans nearly the whole grey range.
    EXPECT_LE(look.pixels[1], 3);
    EXPECT_GE(look.pixels[511], 252);
    EXPECT_EQ(look.pixels[10], 255);
    EXPECT_EQ(look.pixels[20], 0);
}

TEST_F(QuickLookTest, MarksLinesWithBadFrames) {
    test::SegmentSpec spec = Spec(40);
    spec.pixel = Ramps;
    spec.badTimeCodes = {9};            // line 2, not a record drawn
    spec.syncErrors = {{12, 10}};       // line 3, the record drawn
    spec.syncErrors.push_back({39, 4}); // line 9
    const QuickLook look = RenderQuickLook(Write(spec), 2);
    EXPECT_EQ(look.markedRows, (std::vector<int>{2, 3, 9}));
    for (int row = 0; row < look.height; ++row) {
        const std::uint8_t left = look.pixels[static_cast<std::size_t>(row * 512)];
        const std::uint8_t next = look.pixels[static_cast<std::size_t>(row * 512 + 1)];
        if (row == 2 || row == 3 || row == 9) {
            EXPECT_EQ(left, next >= 128 ? 0 : 255) << row;
        } else {
            EXPECT_EQ(left, 255) << row; // channel 2 starts white
        }
    }
}

TEST_F(QuickLookTest, NoiseIsDrawnAndEveryLineMarked) {
    const std::string path = dir.File("noise.hpt");
    const auto noise = test::MakeNoise(8);
    test::WriteFile(path, std::string(noise.begin(), noise.end()));
    const QuickLook look = RenderQuickLook(path, 1);
    EXPECT_EQ(look.height, 2);
    EXPECT_EQ(look.markedRows, (std::vector<int>{0, 1}));
}

// Dark for the first half of a 1080-record segment, light after it.
std::uint16_t Halves(int record, int, int) {
    return record < 540 ? 100 : 900;
}

TEST_F(QuickLookTest, ALongFileIsThinnedToTheLinesAllowed) {
    test::SegmentSpec spec = Spec(1080);
    spec.pixel = Halves;
    spec.badTimeCodes = {9};
    spec.syncErrors = {{401, 10}};
    const std::string path = Write(spec);
    struct Case {
        int maxLines;
        int recordsPerLine;
        int height;
    };
    for (const Case c :
         {Case{270, 4, 270}, Case{269, 8, 135}, Case{100, 12, 90}, Case{3, 360, 3}}) {
        const QuickLook look = RenderQuickLook(path, 4, {}, c.maxLines);
        EXPECT_EQ(look.recordsPerLine, c.recordsPerLine) << c.maxLines;
        ASSERT_EQ(look.height, c.height) << c.maxLines;
        EXPECT_EQ(look.pixels.size(), static_cast<std::size_t>(512 * c.height));
        // A line shows the first record it stands for, and is marked for any of them.
        for (int row = 0; row < look.height; ++row)
            EXPECT_EQ(look.pixels[static_cast<std::size_t>(row * 512 + 100)],
                      row * c.recordsPerLine < 540 ? 0 : 255)
                << c.maxLines << " line " << row;
        std::vector<int> marked = {9 / c.recordsPerLine};
        if (401 / c.recordsPerLine != marked.front())
            marked.push_back(401 / c.recordsPerLine);
        EXPECT_EQ(look.markedRows, marked) << c.maxLines;
    }
    EXPECT_THROW(RenderQuickLook(path, 4, {}, 0), std::invalid_argument);
}

// However long the file, the picture is no taller than a whole pass at a quarter.
TEST_F(QuickLookTest, NoPictureIsTallerThanAPass) {
    struct Case {
        std::int64_t records;
        int recordsPerLine;
        int height;
    };
    for (const Case c : {Case{5400, 4, 1350}, Case{5401, 8, 676}, Case{10'801, 12, 901}}) {
        // Zeros, no frame in sync: every line is drawn and marked.
        const std::string path = dir.File("long" + std::to_string(c.records) + ".hpt");
        test::WriteFile(path, "");
        std::filesystem::resize_file(path,
                                     static_cast<std::uintmax_t>(c.records * testing::Record));
        const QuickLook look = RenderQuickLook(path, 4);
        EXPECT_EQ(look.recordsPerLine, c.recordsPerLine) << c.records;
        EXPECT_EQ(look.height, c.height) << c.records;
        EXPECT_LE(look.height, QuickLookMaxLines);
        EXPECT_EQ(look.markedRows.size(), static_cast<std::size_t>(c.height));
    }
}

TEST_F(QuickLookTest, Failures) {
    const std::string path = Write(Spec(4));
    EXPECT_THROW(RenderQuickLook(path, 0), std::invalid_argument);
    EXPECT_THROW(RenderQuickLook(path, 6), std::invalid_argument);
    const long descriptors = testing::CountOpenDescriptors();
    try {
        RenderQuickLook(dir.File("missing.hpt"), 1);
        FAIL() << "a missing file was drawn";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), ErrorFileNotFound);
    }
    EXPECT_THROW(RenderQuickLook(dir.Path(), 1), EInOutError);
    EXPECT_EQ(testing::CountOpenDescriptors(), descriptors);
}

} // namespace
} // namespace tavrel::frames
