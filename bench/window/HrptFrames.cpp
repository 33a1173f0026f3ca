/*
 * Builds generated frames of RecordBytes bytes made of packed ten-bit words, and writes them back
 * to back into a segment file. Frame zero-fills a record, puts the six Sync words first, then
 * words 7 and 9 to 12 from the record's number and time, then five channel values for every
 * earth-view pixel. PutWord only ORs bits in, so it depends on Frame starting from zeros.
 * WriteHrptSegment gives each record its time from the segment start.
 */
#include "bench/window/HrptFrames.h"

#include "frames/Record.h"

#include <array>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tavrel::bench {

namespace {

constexpr std::array<std::uint16_t, 6> Sync = {0x284, 0x16F, 0x35C, 0x19D, 0x20F, 0x095};
constexpr int Noaa19 = 15;
constexpr int DayOfYear = 345;

// Word k (from 1) of a frame: ten bits, most significant first, packed without gaps.
void PutWord(std::vector<std::uint8_t>& frame, std::size_t k, std::uint16_t word) {
    // Word 2, for example, starts at bit 10: byte 1, at the bit under mask 0x20.
    const std::size_t bit = 10 * (k - 1);
    for (std::size_t i = 0; i < 10; ++i)
        if ((word >> (9 - i)) & 1U)
            frame[(bit + i) / 8] |= static_cast<std::uint8_t>(0x80U >> ((bit + i) % 8));
}

std::vector<std::uint8_t> Frame(int record, std::uint32_t ms) {
    std::vector<std::uint8_t> frame(frames::RecordBytes, 0);
    for (std::size_t k = 0; k < Sync.size(); ++k)
        PutWord(frame, k + 1, Sync[k]);
    // The minor number cycles 1, 2, 3 with the record number.
    const auto minor = static_cast<std::uint16_t>(record % 3 + 1);
    PutWord(frame, 7,
            static_cast<std::uint16_t>((1U << 9) | (static_cast<unsigned>(minor) << 7) |
                                       (static_cast<unsigned>(Noaa19) << 3)));
    PutWord(frame, 9, static_cast<std::uint16_t>(DayOfYear << 1));
    // The milliseconds are split over three words, 7 + 10 + 10 bits, high bits first.
    PutWord(frame, 10, static_cast<std::uint16_t>((ms >> 20) & 0x7F));
    PutWord(frame, 11, static_cast<std::uint16_t>((ms >> 10) & 0x3FF));
    PutWord(frame, 12, static_cast<std::uint16_t>(ms & 0x3FF));
    for (int pixel = 0; pixel < frames::EarthViewPixels; ++pixel)
        for (int channel = 1; channel <= 5; ++channel)
            PutWord(frame, static_cast<std::size_t>(751 + 5 * pixel + channel - 1),
                    static_cast<std::uint16_t>((pixel / 2 + record + channel * 90) % 1024));
    return frame;
}

} // namespace

void WriteHrptSegment(const std::string& path, int records, std::uint32_t startMs) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int record = 0; record < records; ++record) {
        // Six records a second with integer division: records 0 to 3 fall at +0, +166, +333 and
        // +500 ms.
        const std::uint32_t ms = startMs + static_cast<std::uint32_t>(record) * 1000U / 6U;
        const std::vector<std::uint8_t> frame = Frame(record, ms);
        out.write(reinterpret_cast<const char*>(frame.data()),
                  static_cast<std::streamsize>(frame.size()));
    }
    // The stream is checked once, after all records are written.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace tavrel::bench
