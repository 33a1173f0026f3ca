// Frame times, the year they are reckoned in, and New Year inside a segment.
#include "frames/FrameTime.h"
#include "tests/frames/FramesFixture.h"

#include <gtest/gtest.h>

namespace tavrel::frames {
namespace {

using testing::Inspect;
using testing::Spec;

// Builds a time from a calendar day and a clock time through milliseconds of the day. For example,
// 14:02 gives (14 * 60 + 2) * 60 * 1000 = 50,520,000.
UtcMillis At(int year, int day, int hour, int minute, int second = 0) {
    return FrameTime(year, day,
                     static_cast<std::uint32_t>(((hour * 60 + minute) * 60 + second) * 1000));
}

// 50,531,250 ms is 14 h (50,400,000) plus 131,250 ms, that is 14:02:11.250. Day 60 is 29 February
// in 2024 but 1 March in 2100, which is divisible by 100 and not by 400.
TEST(FrameTimeTest, CalendarAndFormats) {
    EXPECT_EQ(FrameTime(1970, 1, 0), 0);
    EXPECT_EQ(FormatIsoUtc(FrameTime(2026, 345, 50'531'250)), "2026-12-11T14:02:11.250Z");
    EXPECT_EQ(FormatUtc(FrameTime(2026, 345, 50'531'250)), "2026-12-11 14:02:11");
    EXPECT_EQ(FormatUtc(FrameTime(2024, 60, 0)), "2024-02-29 00:00:00");
    EXPECT_EQ(FormatUtc(FrameTime(2024, 366, 86'399'999)), "2024-12-31 23:59:59");
    EXPECT_EQ(FormatUtc(FrameTime(2100, 60, 0)), "2100-03-01 00:00:00"); // not a leap year
    // Day 366 of a common year is 1 January of the next.
    EXPECT_EQ(FrameTime(2026, 366, 0), FrameTime(2027, 1, 0));
    // One millisecond before the epoch falls on the previous day, so formatting rounds down, not
    // toward zero.
    EXPECT_EQ(FormatIsoUtc(-1), "1969-12-31T23:59:59.999Z");

    // SplitTime undoes FrameTime, and day 366 stays in 2024 because 2024 is a leap year.
    const DayTime split = SplitTime(FrameTime(2024, 366, 1234));
    EXPECT_EQ(split.year, 2024);
    EXPECT_EQ(split.dayOfYear, 366);
    EXPECT_EQ(split.millisecondsOfDay, 1234u);
}

// The end is given as a clock time alone only when it falls on the start's calendar day. Otherwise
// the full date is given, whether the day, the year or both differ.
TEST(FrameTimeTest, EndWithoutItsDateOnTheStartsDay) {
    EXPECT_EQ(FormatEndUtc(At(2026, 345, 14, 2), At(2026, 345, 14, 11, 10)), "14:11:10");
    EXPECT_EQ(FormatEndUtc(At(2026, 345, 0, 0), At(2026, 345, 23, 59, 59)), "23:59:59");
    EXPECT_EQ(FormatEndUtc(At(2026, 345, 23, 58), At(2026, 346, 0, 1)), "2026-12-12 00:01:00");
    EXPECT_EQ(FormatEndUtc(At(2026, 365, 23, 58), At(2027, 1, 0, 1)), "2027-01-01 00:01:00");
    // The same day of another year is another day.
    EXPECT_EQ(FormatEndUtc(At(2025, 345, 14, 2), At(2026, 345, 14, 3)), "2026-12-11 14:03:00");
}

// A year given names the year of the set's earliest frame; which one that is follows from
// the first frames' places in the year alone, New Year or not.
TEST(FrameTimeTest, SetStartsInTheGivenYearAndRollsIntoTheNext) {
    // Days are placed on a circle of one year, and the set begins after the widest empty stretch
    // between first frames. For days 10, 120 and 250, the stretches are 110, 130 and 125 days, so
    // the set starts on day 250 and days 10 and 120 fall in the next year. For days 1 and 183
    // 12:00, both stretches are 182.5 days, and the given year holds for both.
    struct Case {
        const char* name;
        std::vector<std::optional<UtcMillis>> firstTimes; // reckoned in 2026
        std::vector<bool> nextYear;
    };
    const auto at = [](int day, int hour, int minute) {
        return std::optional<UtcMillis>(At(2026, day, hour, minute));
    };
    // A segment without a time stays false and does not shift the others.
    const std::optional<UtcMillis> none;
    const Case cases[] = {
        {"empty", {}, {}},
        {"one segment", {at(1, 0, 5)}, {false}},
        {"one pass in December", {at(345, 14, 2), at(345, 14, 5)}, {false, false}},
        {"a pass across New Year",
         {at(365, 23, 58), at(1, 0, 1), at(1, 0, 4)},
         {false, true, true}},
        {"given in any order", {at(1, 0, 1), at(365, 23, 58)}, {true, false}},
        {"a segment without a time", {none, at(1, 0, 1), at(365, 23, 58)}, {false, true, false}},
        {"passes in December and in January",
         {at(340, 8, 0), at(2, 9, 0), at(360, 20, 0)},
         {false, true, false}},
        {"passes spread through the year",
         {at(10, 8, 0), at(120, 9, 0), at(200, 20, 0)},
         {false, false, false}},
        // The set is the shortest stretch of the year that holds every first frame.
        {"the longest stretch without a pass in the summer",
         {at(10, 8, 0), at(120, 9, 0), at(250, 20, 0)},
         {true, true, false}},
        {"half a year apart: the given year for both",
         {at(1, 0, 0), at(183, 12, 0)},
         {false, false}},
        {"the same time twice", {at(200, 1, 0), at(200, 1, 0)}, {false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartsInNextYear(c.firstTimes, 2026), c.nextYear) << c.name;

    // A leap year's day 366 is its last day, not the next year's first.
    const std::vector<std::optional<UtcMillis>> leap{At(2024, 366, 23, 58), At(2024, 1, 0, 1)};
    // In 2024, day 366 23:58 ends the year, so day 1 00:01 that follows it is in 2025.
    EXPECT_EQ(StartsInNextYear(leap, 2024), (std::vector<bool>{false, true}));
}

// The year is chosen to fit the pass's day and hour against the file's modification time. A
// December pass written or copied in January gets the year before. A pass on day 100 with a file
// date of day 200 keeps the file's year, as does a file dated a few hours before the pass on the
// same day.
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

// Years below MinYear or above MaxYear are clamped to them. The extreme int64 file times also
// yield the end years rather than overflowing.
TEST(FrameTimeTest, YearsOutsideTheCalendarAreClamped) {
    EXPECT_EQ(FrameTime(-5, 1, 0), FrameTime(MinYear, 1, 0));
    EXPECT_EQ(FrameTime(2'000'000'000, 1, 0), FrameTime(MaxYear, 1, 0));
    EXPECT_EQ(ChooseYear(INT64_MAX, 1, 0), MaxYear);
    EXPECT_EQ(ChooseYear(INT64_MIN, 1, 0), MinYear);
}

// 120 frames last 20 s. The last frame is 119/6 ≈ 19.83 s after 23:59:50, which formats as
// 00:00:09. The time code's day going from 365 back to 1 must not show up as a gap or a backward
// jump.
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

    // The given 2026 is the year of the first frame, so it must give exactly the times taken from
    // the file date.
    InspectOptions given;
    given.year = 2026;
    const SegmentReport fromYear = Inspect(Spec(120, start), given);
    EXPECT_EQ(fromYear.firstTime, fromDate.firstTime);
    EXPECT_EQ(fromYear.lastTime, fromDate.lastTime);

    // A leap year ends on day 366.
    const UtcMillis leap = At(2024, 366, 23, 59, 55);
    // 60 frames starting at 23:59:55 end 59/6 ≈ 9.83 s later, which is 00:00:04 in 2025.
    const SegmentReport leapReport = Inspect(Spec(60, leap));
    EXPECT_EQ(leapReport.firstTime, leap);
    EXPECT_EQ(FormatUtc(*leapReport.lastTime), "2025-01-01 00:00:04");
    EXPECT_TRUE(leapReport.gaps.empty());
}

// The file date lies in 2026, a second after the last frame, yet the given 2019 is used. Day 345
// is 11 December in both years.
TEST(FrameTimeTest, GivenYearOverridesTheFileDate) {
    InspectOptions options;
    options.year = 2019;
    const SegmentReport report = Inspect(Spec(6), options);
    ASSERT_TRUE(report.firstTime);
    EXPECT_EQ(FormatUtc(*report.firstTime), "2019-12-11 14:02:11");
}

// A file dated 4 January 2027 holding a pass on day 364 must place that pass in 2026, not in 2027.
TEST(FrameTimeTest, DecemberPassWithAJanuaryFileDate) {
    const UtcMillis start = At(2026, 364, 8, 0);
    const std::vector<std::uint8_t> bytes = test::MakeSegment(Spec(30, start));
    const SegmentReport report = InspectBytes(bytes, At(2027, 4, 10, 0));
    EXPECT_EQ(report.firstTime, start);
}

} // namespace
} // namespace tavrel::frames
