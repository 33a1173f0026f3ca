#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrel::frames {

// UTC as milliseconds since 1970-01-01 00:00.
using UtcMillis = std::int64_t;

// 1 January of `year`, plus (day - 1) days, plus `millisecondsOfDay`.
UtcMillis FrameTime(int year, int dayOfYear, std::uint32_t millisecondsOfDay);

// The year of a segment's first frame: the year of the file's modification time (UTC),
// or the year before when that puts the frame more than a day after the file was written.
int ChooseYear(UtcMillis fileModified, int dayOfYear, std::uint32_t millisecondsOfDay);

// "2026-12-11T14:02:11.250Z".
std::string FormatIsoUtc(UtcMillis time);
// "2026-12-11 14:02:11", for people.
std::string FormatUtc(UtcMillis time);

} // namespace tavrel::frames
