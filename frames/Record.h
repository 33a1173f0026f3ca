#pragma once

#include "runtime/RecordSize.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavrel::frames {

// One HRPT minor frame (RecordBytes): 11090 ten-bit words packed most significant bit
// first, then 12 bits of padding.
using tavrel::RecordBytes;
inline constexpr std::size_t FrameWords = 11090;
inline constexpr int FramesPerSecond = 6;
// A frame with at most this many of the 60 sync bits wrong is in sync.
inline constexpr int MaxSyncBitErrors = 3;
inline constexpr int EarthViewPixels = 2048;

// Read-only view of one record; the bytes must outlive it.
class RecordView final {
public:
    explicit RecordView(std::span<const std::uint8_t, RecordBytes> bytes) : bytes_(bytes) {}

    // Word k, counting from 1 as the frame's layout does.
    std::uint16_t Word(std::size_t k) const;
    // Bits of the 60-bit frame sync that differ from the pattern.
    int SyncBitErrors() const;
    bool InSync() const { return SyncBitErrors() <= MaxSyncBitErrors; }
    int SpacecraftAddress() const;
    int MinorFrame() const;
    // True for channel 3A, false for 3B.
    bool Channel3A() const;
    int DayOfYear() const;
    std::uint32_t MillisecondsOfDay() const;
    // Day 1-366 and milliseconds below one day.
    bool TimeCodeInRange() const;
    // Earth-view count of `pixel` (0-2047) in `channel` (1-5).
    std::uint16_t Pixel(int pixel, int channel) const;

private:
    std::span<const std::uint8_t, RecordBytes> bytes_;
};

// "NOAA-15", "NOAA-16", "NOAA-18", "NOAA-19", else "address N".
std::string SpacecraftName(int address);

} // namespace tavrel::frames
