#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrel::frames {

// UTC as milliseconds since 1970-01-01 00:00.
using UtcMillis = std::int64_t;

inline constexpr UtcMillis MillisPerDay = 86'400'000;

// The years a time is reckoned in; a year outside them is taken as the nearest one, so
// that no year a caller or a file's date gives can overflow the arithmetic.
inline constexpr int MinYear = 1;
inline constexpr int MaxYear = 9999;

// 1 January of `year`, plus (day - 1) days, plus `millisecondsOfDay`.
UtcMillis FrameTime(int year, int dayOfYear, std::uint32_t millisecondsOfDay);

// A time as the frame's clock gives it: year, day of year (1-366), milliseconds of the day.
struct DayTime {
    int year = 1970;
    int dayOfYear = 1;
    std::uint32_t millisecondsOfDay = 0;
};
DayTime SplitTime(UtcMillis time);

// The year of a segment's first frame: the year of the file's modification time (UTC),
// or the year before when that puts the frame more than a day after the file was written.
int ChooseYear(UtcMillis fileModified, int dayOfYear, std::uint32_t millisecondsOfDay);

// A frame's time together with the year it was reckoned in.
struct YearTime {
    int year = 0;
    UtcMillis time = 0;
};

// The time of `dayOfYear` and `millisecondsOfDay` in the year of `previous`, or in the year
// beside it when that lies nearer `previous`: a day of year that falls back from 365 to 1
// inside a segment is New Year.
YearTime TimeAfter(const YearTime& previous, int dayOfYear, std::uint32_t millisecondsOfDay);

// The time of a segment's frame: after the segment's last good frame when there is one,
// else in `year` or the year chosen from the file's modification time.
YearTime SegmentFrameTime(const std::optional<YearTime>& lastGood, UtcMillis fileModified,
                          std::optional<int> year, int dayOfYear, std::uint32_t millisecondsOfDay);

// "2026-12-11T14:02:11.250Z".
std::string FormatIsoUtc(UtcMillis time);
// "2026-12-11 14:02:11", for people.
std::string FormatUtc(UtcMillis time);
// The end of a span from `start`, for people: "14:11:10" when it falls on the start's
// day, else as FormatUtc gives it.
std::string FormatEndUtc(UtcMillis start, UtcMillis end);

// A year given for a set of segments names the year of its earliest frame; the others
// roll into the next year as frames do inside one segment. Frame times carry no year, so
// which frame is earliest comes from the first frames' places in the year alone: on the
// year's circle, the first after the longest stretch without one. `firstTimes` are the
// segments' first frames reckoned in `year` (none for a segment without one); true for
// each that lies before the earliest in the year, so begins in the year after.
std::vector<bool> StartsInNextYear(std::span<const std::optional<UtcMillis>> firstTimes, int year);

} // namespace tavrel::frames
