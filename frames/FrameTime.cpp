/*
 * Converts between UTC milliseconds and the frames' clock of year, day of year and millisecond of
 * day, and formats times for output. Civil-date arithmetic underlies the rest, and every year is
 * clamped to MinYear..MaxYear before use. SegmentFrameTime dates a segment's first frame from a
 * given year or ChooseYear and each later one through TimeAfter. StartsInNextYear spreads one
 * given year over several segments.
 */
#include "frames/FrameTime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tavrel::frames {
namespace {

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Counts years from March so that the leap day falls last; January and February belong to the
    // year before. Traced for 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra
    // 135080, and 4 * 146097 + 135080 - 719468 = 0. An era is 400 years of 146097 days.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

Civil CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // Rounds toward minus infinity where / truncates. FloorDiv(-1, 86400000) is -1, not 0, so 1 ms
    // before 1970 falls on 1969-12-31.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int ClampYear(std::int64_t year) {
    return static_cast<int>(std::clamp<std::int64_t>(year, MinYear, MaxYear));
}

struct Parts {
    Civil date;
    std::int64_t millisOfDay;
};

Parts Split(UtcMillis time) {
    // The remainder first: days * MillisPerDay could leave the range of the type.
    std::int64_t millisOfDay = time % MillisPerDay;
    // A negative time leaves a negative remainder; adding a day turns -1 into 86399999.
    if (millisOfDay < 0)
        millisOfDay += MillisPerDay;
    return {CivilFromDays(FloorDiv(time, MillisPerDay)), millisOfDay};
}

} // namespace

UtcMillis FrameTime(int year, int dayOfYear, std::uint32_t millisecondsOfDay) {
    const std::int64_t firstDay = DaysFromCivil(ClampYear(year), 1, 1);
    // dayOfYear is not checked against the year's length, so day 366 of a common year lands on 1
    // January of the next. FrameTime(1970, 2, 1000) = 86401000.
    return (firstDay + dayOfYear - 1) * MillisPerDay + millisecondsOfDay;
}

DayTime SplitTime(UtcMillis time) {
    const Parts parts = Split(time);
    const std::int64_t firstDay = DaysFromCivil(parts.date.year, 1, 1);
    const std::int64_t days = FloorDiv(time, MillisPerDay);
    return {static_cast<int>(parts.date.year), static_cast<int>(days - firstDay + 1),
            static_cast<std::uint32_t>(parts.millisOfDay)};
}

int ChooseYear(UtcMillis fileModified, int dayOfYear, std::uint32_t millisecondsOfDay) {
    // For example, a file modified 2027-01-01 00:30 with a frame of day 365 at 23:50 would put
    // that frame at the end of 2027, far past the file, so 2026 is returned.
    const int year = ClampYear(Split(fileModified).date.year);
    // A frame more than a day after the file was written was received before New Year.
    if (FrameTime(year, dayOfYear, millisecondsOfDay) - MillisPerDay > fileModified)
        return ClampYear(year - 1);
    return year;
}

YearTime TimeAfter(const YearTime& previous, int dayOfYear, std::uint32_t millisecondsOfDay) {
    constexpr UtcMillis HalfYear = 183 * MillisPerDay;
    YearTime nearest{previous.year, FrameTime(previous.year, dayOfYear, millisecondsOfDay)};
    // Tries the next year, then the one before, and stops once the candidate lies within half a
    // year of previous. For previous 2026-12-31 23:59:59 with day 1 at 0 ms, 2026 puts the frame
    // almost a year back and 2027 puts it one second ahead, so 2027 wins.
    for (const int year : {previous.year + 1, previous.year - 1}) {
        if (std::llabs(nearest.time - previous.time) <= HalfYear)
            break;
        const UtcMillis other = FrameTime(year, dayOfYear, millisecondsOfDay);
        if (std::llabs(other - previous.time) < std::llabs(nearest.time - previous.time))
            nearest = {year, other};
    }
    return nearest;
}

YearTime SegmentFrameTime(const std::optional<YearTime>& lastGood, UtcMillis fileModified,
                          std::optional<int> year, int dayOfYear, std::uint32_t millisecondsOfDay) {
    // Only a segment's first good frame is reckoned from year or the file date; later frames
    // follow it through TimeAfter.
    if (lastGood)
        return TimeAfter(*lastGood, dayOfYear, millisecondsOfDay);
    const int first = year ? *year : ChooseYear(fileModified, dayOfYear, millisecondsOfDay);
    return {first, FrameTime(first, dayOfYear, millisecondsOfDay)};
}

namespace {

std::string Format(UtcMillis time, bool iso) {
    const Parts parts = Split(time);
    const std::int64_t ms = parts.millisOfDay;
    char text[64];
    if (iso)
        std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                      static_cast<long long>(parts.date.year), parts.date.month, parts.date.day,
                      static_cast<long long>(ms / 3'600'000),
                      static_cast<long long>(ms / 60'000 % 60),
                      static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    else
        std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld",
                      static_cast<long long>(parts.date.year), parts.date.month, parts.date.day,
                      static_cast<long long>(ms / 3'600'000),
                      static_cast<long long>(ms / 60'000 % 60),
                      static_cast<long long>(ms / 1000 % 60));
    return text;
}

} // namespace

std::string FormatIsoUtc(UtcMillis time) {
    return Format(time, true);
}

std::string FormatUtc(UtcMillis time) {
    return Format(time, false);
}

std::string FormatEndUtc(UtcMillis start, UtcMillis end) {
    const std::string text = FormatUtc(end);
    // On the same UTC day, only the time after the space is kept.
    if (FloorDiv(start, MillisPerDay) == FloorDiv(end, MillisPerDay))
        return text.substr(text.find(' ') + 1);
    return text;
}

std::vector<bool> StartsInNextYear(std::span<const std::optional<UtcMillis>> firstTimes, int year) {
    const int clamped = ClampYear(year);
    const UtcMillis newYear = FrameTime(clamped, 1, 0);
    const UtcMillis length =
        (DaysFromCivil(clamped + 1, 1, 1) - DaysFromCivil(clamped, 1, 1)) * MillisPerDay;
    // Each first frame's place in the year, sorted.
    std::vector<UtcMillis> places;
    for (const auto& time : firstTimes)
        if (time)
            places.push_back(((*time - newYear) % length + length) % length);
    std::vector<bool> next(firstTimes.size(), false);
    if (places.empty())
        return next;
    std::sort(places.begin(), places.end());
    // The stretch across New Year first, so that a tie keeps every segment in `year`.
    UtcMillis earliest = places.front();
    // The stretch wrapping from the last place round to the first. With the strict > below, a tie
    // leaves earliest at the first place, so no segment moves to the next year.
    UtcMillis longest = places.front() + length - places.back();
    for (std::size_t i = 1; i < places.size(); ++i) {
        if (places[i] - places[i - 1] > longest) {
            longest = places[i] - places[i - 1];
            earliest = places[i];
        }
    }
    for (std::size_t i = 0; i < firstTimes.size(); ++i)
        if (firstTimes[i])
            next[i] = ((*firstTimes[i] - newYear) % length + length) % length < earliest;
    return next;
}

} // namespace tavrel::frames
