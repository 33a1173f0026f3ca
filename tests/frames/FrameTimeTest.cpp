// Frame times, the year they are reckoned in, and New Year inside a segment.
#include "frames/FrameTime.h"
#include "tests/frames/FramesFixture.h"

#include <gtest/gtest.h>

namespace tavrel::frames {
namespace {

using testing::Inspect;
using testing::Spec;

UtcMillis At(int year, int day, int hour, int minute, int second = 0) {
    return FrameTime(year, day,
                     static_cast<std::uint32_t>(((hour * 60 + minute) * 60 + second) * 1000));
}

TEST(FrameTimeTest, CalendarAndFormats) {
    EXPECT_EQ(FrameTime(1970, 1, 0), 0);
    EXPECT_EQ(FormatIsoUtc(FrameTime(2026, 345, 50'531'250)), "2026-12-11T14:02:11.250Z");
    EXPECT_EQ(FormatUtc(FrameTime(2026, 345, 50'531'250)), "2026-12-11 14:02:11");
    EXPECT_EQ(FormatUtc(FrameTime(2024, 60, 0)), "2024-02-29 00:00:00");
    EXPECT_EQ(FormatUtc(FrameTime(2024, 366, 86'399'999)), "2024-12-31 23:59:59");
    EXPECT_EQ(FormatUtc(FrameTime(2100, 60, 0)), "2100-03-01 00:00:00"); // not a leap year
    // Day 366 of a common year is 1 January of the next.
    EXPECT_EQ(FrameTime(2026, 366, 0), FrameTime(2027, 1, 0));
    EXPECT_EQ(FormatIsoUtc(-1), "1969-12-31T23:59:59.999Z");

    const DayTime split = SplitTime(FrameTime(2024, 366, 1234));
    EXPECT_EQ(split.year, 2024);
    EXPECT_EQ(split.dayOfYear, 366);
    EXPECT_EQ(split.millisecondsOfDay, 1234u);
}

TEST(FrameTimeTest, YearFromTheFileDate) {
    struct Case {
        const char* name;
        UtcMillis modified;
        int day;
        int hour;
        int year;
    };
    const Case cases[] = {
        {"written just after the pass", At(2026, 345, 14, 20), 345, 14, 2026},
        {"the clock a few hours ahead of the file", At(2026, 345, 10, 0), 345, 14, 2026},
        {"pass before New Year, written after", At(2027, 1, 0, 5), 365, 23, 2026},
        {"December pass copied in January", At(2027, 9, 12, 0), 350, 9, 2026},
        {"pass after New Year", At(2027, 1, 0, 30), 1, 0, 2027},
        {"written a year later", At(2027, 200, 0, 0), 100, 0, 2027},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseYear(c.modified, c.day, static_cast<std::uint32_t>(c.hour * 3'600'000)),
                  c.year)
            << c.name;
}

TEST(FrameTimeTest, YearsOutsideTheCalendarAreClamped) {
    EXPECT_EQ(FrameTime(-5, 1, 0), FrameTime(MinYear, 1, 0));
    EXPECT_EQ(FrameTime(2'000'000'000, 1, 0), FrameTime(MaxYear, 1, 0));
    EXPECT_EQ(ChooseYear(INT64_MAX, 1, 0), MaxYear);
    EXPECT_EQ(ChooseYear(INT64_MIN, 1, 0), MinYear);
}

TEST(FrameTimeTest, NewYearInsideASegment) {
    // Ten seconds before midnight to ten seconds after.
    const UtcMillis start = At(2026, 365, 23, 59, 50);
    const SegmentReport fromDate = Inspect(Spec(120, start));
    ASSERT_TRUE(fromDate.firstTime && fromDate.lastTime);
    EXPECT_EQ(*fromDate.firstTime, start);
    EXPECT_EQ(FormatUtc(*fromDate.lastTime), "2027-01-01 00:00:09");
    EXPECT_EQ(fromDate.badTimeCodes, 0);
    EXPECT_TRUE(fromDate.gaps.empty());
    EXPECT_EQ(fromDate.backwardJumps, 0);

    InspectOptions given;
    given.year = 2026;
    const SegmentReport fromYear = Inspect(Spec(120, start), given);
    EXPECT_EQ(fromYear.firstTime, fromDate.firstTime);
    EXPECT_EQ(fromYear.lastTime, fromDate.lastTime);

    // A leap year ends on day 366.
    const UtcMillis leap = At(2024, 366, 23, 59, 55);
    const SegmentReport leapReport = Inspect(Spec(60, leap));
    EXPECT_EQ(leapReport.firstTime, leap);
    EXPECT_EQ(FormatUtc(*leapReport.lastTime), "2025-01-01 00:00:04");
    EXPECT_TRUE(leapReport.gaps.empty());
}

TEST(FrameTimeTest, GivenYearOverridesTheFileDate) {
    InspectOptions options;
    options.year = 2019;
    const SegmentReport report = Inspect(Spec(6), options);
    ASSERT_TRUE(report.firstTime);
    EXPECT_EQ(FormatUtc(*report.firstTime), "2019-12-11 14:02:11");
}

TEST(FrameTimeTest, DecemberPassWithAJanuaryFileDate) {
    const UtcMillis start = At(2026, 364, 8, 0);
    const std::vector<std::uint8_t> bytes = test::MakeSegment(Spec(30, start));
    const SegmentReport report = InspectBytes(bytes, At(2027, 4, 10, 0));
    EXPECT_EQ(report.firstTime, start);
}

} // namespace
} // namespace tavrel::frames
