// The record view against frames packed by hand, and the generator against both.
#include "frames/Record.h"
#include "tests/frames/FramesFixture.h"

#include <array>
#include <gtest/gtest.h>

namespace tavrel::frames {
namespace {

using Bytes = std::array<std::uint8_t, RecordBytes>;

// A frame packed by hand: sync, ID word, time code; every other bit zero.
Bytes HandFrame(std::initializer_list<std::uint8_t> head) {
    // Value-initialised, so every byte not given in head stays zero.
    Bytes bytes{};
    std::size_t i = 0;
    for (const std::uint8_t b : head)
        bytes[i++] = b;
    return bytes;
}

// NOAA-19, minor frame 2, channel 3A, day 345, 14:02:11.250 (50,531,250 ms).
const Bytes Noaa19 = HandFrame(
    {0xA1, 0x16, 0xFD, 0x71, 0x9D, 0x83, 0xC9, 0x55, 0xE4, 0x00, 0xAC, 0x83, 0x03, 0x0B, 0xB2});
// NOAA-15, minor frame 3, channel 3B, day 1, midnight.
const Bytes Noaa15 =
    HandFrame({0xA1, 0x16, 0xFD, 0x71, 0x9D, 0x83, 0xC9, 0x56, 0xE0, 0x00, 0x00, 0x80});

TEST(RecordViewTest, ReadsTheFieldsOfHandPackedFrames) {
    const RecordView a(Noaa19);
    EXPECT_EQ(a.SyncBitErrors(), 0);
    EXPECT_TRUE(a.InSync());
    EXPECT_EQ(a.SpacecraftAddress(), 15);
    EXPECT_EQ(a.MinorFrame(), 2);
    EXPECT_TRUE(a.Channel3A());
    EXPECT_EQ(a.DayOfYear(), 345);
    EXPECT_EQ(a.MillisecondsOfDay(), 50'531'250u);
    EXPECT_TRUE(a.TimeCodeInRange());
    // The frame holds no year; FrameTime is given one.
    EXPECT_EQ(FormatIsoUtc(FrameTime(2026, a.DayOfYear(), a.MillisecondsOfDay())),
              "2026-12-11T14:02:11.250Z");

    const RecordView b(Noaa15);
    EXPECT_EQ(b.SpacecraftAddress(), 7);
    EXPECT_EQ(b.MinorFrame(), 3);
    EXPECT_FALSE(b.Channel3A());
    EXPECT_EQ(b.DayOfYear(), 1);
    EXPECT_EQ(b.MillisecondsOfDay(), 0u);
}

TEST(RecordViewTest, WordsAtBothEndsOfTheFrame) {
    Bytes bytes = Noaa19;
    // Word 751 (pixel 0, channel 1) starts at bit 7500: byte 937, four bits in.
    bytes[937] = 0x0A;
    bytes[938] = 0x94;
    // Word 11090, the last, ends two bits before the padding.
    bytes[13861] = 0x3F;
    bytes[13862] = 0xF0;
    const RecordView view(bytes);
    // The ten-bit sync words as read from the hand-packed head.
    const std::array<std::uint16_t, 6> sync{0x284, 0x16F, 0x35C, 0x19D, 0x20F, 0x095};
    for (std::size_t k = 1; k <= 6; ++k)
        EXPECT_EQ(view.Word(k), sync[k - 1]) << "sync word " << k;
    EXPECT_EQ(view.Pixel(0, 1), 0x2A5);
    EXPECT_EQ(view.Word(751), 0x2A5);
    EXPECT_EQ(view.Pixel(0, 2), 0);
    EXPECT_EQ(view.Word(11090), 0x3FF);
    EXPECT_EQ(view.Word(11089), 0);
    // Outside the frame: nothing, not bytes beyond the record.
    EXPECT_EQ(view.Word(0), 0);
    EXPECT_EQ(view.Word(11091), 0);
    EXPECT_EQ(view.Pixel(2048, 1), 0);
    EXPECT_EQ(view.Pixel(0, 6), 0);
}

TEST(RecordViewTest, SyncBitErrorsAndTimeCodeRange) {
    struct Case {
        std::size_t byte;
        std::uint8_t flip;
        int errors;
    };
    // Each mask flips bits in the sync pattern, and the error count is how many flipped bits lie
    // among its first 60 bits; in byte 7 only the high nibble is sync.
    const Case cases[] = {
        {0, 0x80, 1}, {6, 0x01, 1}, {7, 0x10, 1}, {3, 0x07, 3},
        {0, 0x0F, 4}, {7, 0xF0, 4}, {7, 0x0F, 0}, // the ID word's bits are not sync bits
    };
    for (const Case& c : cases) {
        Bytes bytes = Noaa19;
        bytes[c.byte] ^= c.flip;
        const RecordView view(bytes);
        EXPECT_EQ(view.SyncBitErrors(), c.errors) << "byte " << c.byte;
        // Up to three bit errors still count as in sync.
        EXPECT_EQ(view.InSync(), c.errors <= 3) << "byte " << c.byte;
    }

    Bytes dayZero = Noaa15;
    // With byte 10 zero, clearing byte 11 drops the 0x80 bit that made the day 1.
    dayZero[11] = 0;
    EXPECT_FALSE(RecordView(dayZero).TimeCodeInRange());
    Bytes day367 = Noaa15;
    // Byte 10 takes 367 >> 1 = 183, and the 0x80 bit of byte 11 still set supplies the low bit,
    // giving day 367.
    day367[10] = 367 >> 1;
    EXPECT_FALSE(RecordView(day367).TimeCodeInRange());
    Bytes fullDay = Noaa15; // 86,400,000 ms = 0x5265C00
    // Byte 11 keeps the 0x80 bit of day 1 and takes the highest bits of the milliseconds.
    fullDay[11] = 0x85;
    fullDay[12] = 0x26;
    fullDay[13] = 0x5C;
    fullDay[14] = 0x00;
    EXPECT_FALSE(RecordView(fullDay).TimeCodeInRange());
    fullDay[14] = 0xFF; // 86,400,255: still out
    EXPECT_FALSE(RecordView(fullDay).TimeCodeInRange());
    fullDay[13] = 0x5B; // 86,399,999: the last millisecond of the day
    EXPECT_TRUE(RecordView(fullDay).TimeCodeInRange());
}

TEST(RecordViewTest, SpacecraftNames) {
    EXPECT_EQ(SpacecraftName(7), "NOAA-15");
    EXPECT_EQ(SpacecraftName(3), "NOAA-16");
    EXPECT_EQ(SpacecraftName(13), "NOAA-18");
    EXPECT_EQ(SpacecraftName(15), "NOAA-19");
    EXPECT_EQ(SpacecraftName(8), "address 8");
    EXPECT_EQ(SpacecraftName(0), "address 0");
}

TEST(SegmentGeneratorTest, PacksTheBytesOfHandPackedFrames) {
    // The same spacecraft, time and minor frame must give the first 15 hand-packed bytes.
    const auto a = test::PackFrame(15, FrameTime(2026, 345, 50'531'250), 2);
    ASSERT_EQ(a.size(), RecordBytes);
    EXPECT_TRUE(std::equal(Noaa19.begin(), Noaa19.begin() + 15, a.begin()));
    // The generator always selects channel 3A; the hand frame has 3B.
    auto b = test::PackFrame(7, FrameTime(2027, 1, 0), 3);
    // Bit 0x04 of byte 8 is the channel select; clearing it makes the frame 3B so the first 12
    // bytes can be compared.
    EXPECT_EQ(b[8] & 0x04, 0x04);
    b[8] &= 0xFB;
    EXPECT_TRUE(std::equal(Noaa15.begin(), Noaa15.begin() + 12, b.begin()));
    // The padding after the last word stays zero.
    EXPECT_EQ(a[13863], 0);
    EXPECT_EQ(a[13862] & 0x0F, 0);
}

std::uint16_t Pattern(int record, int pixel, int channel) {
    // Masking to ten bits keeps every value within a word.
    return static_cast<std::uint16_t>((record * 7 + pixel * 3 + channel * 101) & 0x3FF);
}

TEST(SegmentGeneratorTest, EveryFieldReadsBack) {
    test::SegmentSpec spec = testing::Spec(4, testing::Start, 13);
    spec.firstMinorFrame = 3;
    spec.pixel = Pattern;
    const auto bytes = test::MakeSegment(spec);
    ASSERT_EQ(bytes.size(), 4 * RecordBytes);
    for (int r = 0; r < 4; ++r) {
        const RecordView view = testing::RecordAt(bytes, static_cast<std::size_t>(r));
        EXPECT_TRUE(view.InSync());
        EXPECT_EQ(view.SpacecraftAddress(), 13);
        // Minor frames start at 3 and cycle: records 0, 1, 2, 3 give 3, 1, 2, 3.
        EXPECT_EQ(view.MinorFrame(), (2 + r) % 3 + 1);
        const UtcMillis time = FrameTime(2026, view.DayOfYear(), view.MillisecondsOfDay());
        // Records are a sixth of a second apart, and times in whole milliseconds stay within half
        // a millisecond of r times 1000/6.
        EXPECT_NEAR(static_cast<double>(time - testing::Start), r * 1000.0 / 6, 0.5);
        int wrong = 0;
        for (int p = 0; p < EarthViewPixels; ++p)
            for (int c = 1; c <= 5; ++c)
                wrong += view.Pixel(p, c) != Pattern(r, p, c) ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "record " << r;
    }
}

TEST(SegmentGeneratorTest, NoiseIsNeverInSync) {
    // Every record of the noise must have more sync bit errors than MaxSyncBitErrors allows.
    const auto noise = test::MakeNoise(50, 7);
    ASSERT_EQ(noise.size(), 50 * RecordBytes);
    for (std::size_t at = 0; at < noise.size(); at += RecordBytes)
        EXPECT_GT(testing::RecordAt(noise, at / RecordBytes).SyncBitErrors(), MaxSyncBitErrors);
}

} // namespace
} // namespace tavrel::frames
