/*
 * Builds HRPT segments bit for bit. Each frame is laid out as 10-bit words (sync, ID, time code,
 * space view, earth view) and packed into one record of bytes. The faults a SegmentSpec asks for
 * are then applied to those bytes before they are appended. A frame's slot, its number in the
 * pass, sets its time, minor frame and pixels, and dropped runs advance the slot without adding
 * records. The fault helpers index packed bytes, where word k starts at bit 10 × (k − 1).
 * WriteSegment stamps the file with a time derived from the last frame.
 */
#include "tests/support/hrpt/SegmentGenerator.h"

#include "frames/Record.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::test {
namespace {

using frames::FrameWords;
using frames::RecordBytes;

constexpr std::array<std::uint16_t, 6> SyncWords{0x284, 0x16F, 0x35C, 0x19D, 0x20F, 0x095};
constexpr int SyncBits = 60;

// Stays within 10 bits: the largest value is 64 + 600 + 255 + 100 = 1019. For example, frame 300,
// pixel 0, channel 5 gives 64 + 0 + 44 + 100 = 208.
std::uint16_t Gradient(int frame, int pixel, int channel) {
    return static_cast<std::uint16_t>(64 + pixel * 600 / 2047 + frame % 256 + 20 * channel);
}

using PixelFunction = std::uint16_t (*)(int, int, int);

// Packs most significant bit first. After each word fewer than 8 bits stay pending, so the 32-bit
// buffer never overflows. A first word of 1000 (1111101000) puts 0xFA in byte 0 and leaves the
// bits 00 pending.
std::vector<std::uint8_t> Pack(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes(RecordBytes, 0);
    std::uint32_t pending = 0;
    int pendingBits = 0;
    std::size_t at = 0;
    for (const std::uint16_t word : words) {
        pending = pending << 10 | (word & 0x3FFu);
        pendingBits += 10;
        while (pendingBits >= 8) {
            pendingBits -= 8;
            bytes[at++] = static_cast<std::uint8_t>(pending >> pendingBits);
        }
        pending &= (1u << pendingBits) - 1;
    }
    // The 12 bits of padding stay zero.
    if (pendingBits > 0)
        bytes[at] = static_cast<std::uint8_t>(pending << (8 - pendingBits));
    return bytes;
}

// Word k counting from 1, as the frame's layout does.
std::uint16_t& W(std::vector<std::uint16_t>& words, std::size_t k) {
    // k runs from 1 to words.size(); a k of 0 would wrap around to a huge index.
    return words[k - 1];
}

std::vector<std::uint8_t> Frame(int spacecraft, frames::UtcMillis time, int minorFrame,
                                int passFrame, PixelFunction pixel) {
    std::vector<std::uint16_t> words(FrameWords, 0);
    for (std::size_t k = 0; k < SyncWords.size(); ++k)
        W(words, k + 1) = SyncWords[k];
    // ID word: AVHRR sync flag, minor frame (2 bits), address (4 bits), 2 spare bits,
    // channel 3 select (3A).
    W(words, 7) = static_cast<std::uint16_t>((minorFrame & 3) << 7 | (spacecraft & 15) << 3 | 1);
    const frames::DayTime day = frames::SplitTime(time);
    // The day of year fills the top 9 bits of word 9. The 27 bits of milliseconds of the day are
    // split 7, 10 and 10 across words 10 to 12.
    W(words, 9) = static_cast<std::uint16_t>(day.dayOfYear << 1);
    W(words, 10) = static_cast<std::uint16_t>(day.millisecondsOfDay >> 20 & 0x7F);
    W(words, 11) = static_cast<std::uint16_t>(day.millisecondsOfDay >> 10 & 0x3FF);
    W(words, 12) = static_cast<std::uint16_t>(day.millisecondsOfDay & 0x3FF);
    // Space view: deep space reads near the top of the range.
    for (std::size_t k = 53; k <= 102; ++k)
        W(words, k) = 1000;
    // Channels are interleaved per pixel: pixel p, channel c lands in word 751 + 5p + c − 1.
    // Values are cut to 10 bits.
    for (int p = 0; p < frames::EarthViewPixels; ++p)
        for (int c = 1; c <= 5; ++c)
            W(words, static_cast<std::size_t>(751 + 5 * p + c - 1)) =
                static_cast<std::uint16_t>(pixel(passFrame, p, c) & 0x3FF);
    return Pack(words);
}

bool Has(const std::vector<int>& records, int record) {
    return std::find(records.begin(), records.end(), record) != records.end();
}

void FlipSyncBits(std::vector<std::uint8_t>& bytes, int bits) {
    // Spread over the 60 sync bits; 7 and 60 share no factor, so no bit is flipped twice.
    for (int j = 0; j < std::min(bits, SyncBits); ++j) {
        // Bits count from the most significant bit of byte 0. For example, 3 bits flip bits 0, 7
        // and 14: 0x80 and 0x01 in byte 0, and 0x02 in byte 1.
        const int bit = j * 7 % SyncBits;
        bytes[static_cast<std::size_t>(bit / 8)] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
}

// A time code far from the frame's own time, each record's off by another amount, as
// corrupted bits are: 100 days and more, plus some hours.
void SpoilTimeCode(std::vector<std::uint8_t>& bytes, int record) {
    // Word 9 starts at byte 10, so the day's top 8 bits are byte 10 and its low bit is the top bit
    // of byte 11. For example, day 10 in record 2 becomes (10 + 99 + 74) % 365 + 1 = 184.
    const int day = (bytes[10] << 1 | bytes[11] >> 7);
    const int spoiled = (day + 99 + 37 * (record % 5)) % 365 + 1;
    bytes[10] = static_cast<std::uint8_t>(spoiled >> 1);
    bytes[11] = static_cast<std::uint8_t>((bytes[11] & 0x7F) | (spoiled & 1) << 7);
    // Byte 12 holds the low 4 bits of word 10. XOR with 0x10, 0x20 or 0x40 flips one of the
    // millisecond bits worth 2^20, 2^21 or 2^22 ms.
    bytes[12] = static_cast<std::uint8_t>(bytes[12] ^ (0x10 << (record % 3)));
}

// Adds `millis` to the time code's milliseconds of the day, kept inside the day.
void ShiftTimeCode(std::vector<std::uint8_t>& bytes, int millis) {
    constexpr std::int64_t Day = frames::MillisPerDay;
    // The 27 millisecond bits run from bit 93 to bit 119: the low 3 bits of byte 11 through the
    // whole of byte 14.
    const std::int64_t old = static_cast<std::int64_t>(bytes[11] & 7) << 24 | bytes[12] << 16 |
                             bytes[13] << 8 | bytes[14];
    // The double modulo wraps negative sums as well: old 100 with millis −500 gives Day − 400. The
    // day field is left unchanged.
    const auto shifted = static_cast<std::uint32_t>(((old + millis) % Day + Day) % Day);
    bytes[11] = static_cast<std::uint8_t>((bytes[11] & 0xF8u) | (shifted >> 24 & 7u));
    bytes[12] = static_cast<std::uint8_t>(shifted >> 16);
    bytes[13] = static_cast<std::uint8_t>(shifted >> 8);
    bytes[14] = static_cast<std::uint8_t>(shifted);
}

// Flips `bits` bits of the earth view, spread over it, a different spread for each record.
void FlipEarthBits(std::vector<std::uint8_t>& bytes, int record, int bits) {
    constexpr std::size_t First = 750 * 10 / 8 + 1; // the byte after word 751 starts
    constexpr std::size_t Count = 10240 * 10 / 8 - 2;
    for (int j = 0; j < bits; ++j) {
        const std::size_t at = First + (static_cast<std::size_t>(j) * 7919 +
                                        static_cast<std::size_t>(record) * 104729) %
                                           Count;
        bytes[at] ^= static_cast<std::uint8_t>(1u << (j % 8));
    }
}

void SetMinorFrame(std::vector<std::uint8_t>& bytes, int minorFrame) {
    // The minor frame's 2 bits are frame bits 61 and 62, so mask 0x06 in byte 7. For example,
    // minor frame 3 sets both bits.
    bytes[7] = static_cast<std::uint8_t>((bytes[7] & ~0x06) | (minorFrame & 3) << 1);
}

frames::UtcMillis LastFrameTime(const SegmentSpec& spec) {
    // Repeats MakeSegment's walk over the slots without building any frames. Drops listed after
    // the last record do not move it, since the loop stops before that record.
    std::int64_t slot = spec.firstFrame;
    for (int k = 0; k + 1 < spec.frames; ++k) {
        slot += 1;
        for (const auto& [after, count] : spec.dropped)
            if (after == k)
                slot += count;
    }
    return PassFrameTime(spec.start, slot);
}

} // namespace

frames::UtcMillis PassFrameTime(frames::UtcMillis start, std::int64_t frame) {
    // Adding 3 before dividing by 6 rounds frame / 6 s to the nearest millisecond: frames 1, 2 and
    // 3 give 167, 333 and 500.
    return start + (frame * 1000 + 3) / 6;
}

std::vector<std::uint8_t> PackFrame(int spacecraft, frames::UtcMillis time, int minorFrame) {
    // Uses pass frame 0's pixels, so its earth view matches the first frame of any pass with the
    // default gradient.
    return Frame(spacecraft, time, minorFrame, 0, Gradient);
}

std::vector<std::uint8_t> MakeSegment(const SegmentSpec& spec) {
    const PixelFunction pixel = spec.pixel != nullptr ? spec.pixel : Gradient;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(std::max(spec.frames, 0)) * RecordBytes);
    std::int64_t slot = spec.firstFrame;
    for (int k = 0; k < spec.frames; ++k) {
        // The minor frame cycles 1, 2, 3 with the slot and is safe for negative sums. For example,
        // firstMinorFrame 1 at slot 4 gives 2.
        const int minorFrame =
            static_cast<int>(((spec.firstMinorFrame - 1 + slot) % 3 + 3) % 3 + 1);
        std::vector<std::uint8_t> frame = Frame(spec.spacecraft, PassFrameTime(spec.start, slot),
                                                minorFrame, static_cast<int>(slot), pixel);
        // Faults are applied in a fixed order: sync, earth noise, time shift, spoiled time, then
        // minor frame. The shift and the spoiling touch the same bytes, so a spoiled time code
        // builds on a shifted one.
        for (const auto& [record, bits] : spec.syncErrors)
            if (record == k)
                FlipSyncBits(frame, bits);
        for (const auto& [record, bits] : spec.earthNoise)
            if (record == k)
                FlipEarthBits(frame, record, bits);
        for (const auto& [record, millis] : spec.shiftedTimeCodes)
            if (record == k)
                ShiftTimeCode(frame, millis);
        if (Has(spec.badTimeCodes, k))
            SpoilTimeCode(frame, k);
        if (Has(spec.wrongMinorFrames, k))
            SetMinorFrame(frame, minorFrame % 3 + 1);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        // The copy is taken after the damage, so both copies carry the same faults.
        if (Has(spec.repeated, k))
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        slot += 1;
        for (const auto& [after, count] : spec.dropped)
            if (after == k)
                slot += count;
    }
    // A negative count cuts nothing, and a count larger than the segment leaves it empty.
    const auto torn = static_cast<std::size_t>(std::clamp(spec.tornBytes, 0, 0x7FFFFFFF));
    bytes.resize(bytes.size() - std::min(torn, bytes.size()));
    return bytes;
}

void WriteSegment(const std::string& path, const SegmentSpec& spec) {
    const std::vector<std::uint8_t> bytes = MakeSegment(spec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    std::size_t put = 0;
    // Short writes are resumed. A write that returns 0 is treated as a failure, so the loop cannot
    // spin forever.
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        put += static_cast<std::size_t>(n);
    }
    const frames::UtcMillis modified = LastFrameTime(spec) + 1000;
    const timespec times[2] = {{modified / 1000, (modified % 1000) * 1'000'000},
                               {modified / 1000, (modified % 1000) * 1'000'000}};
    // futimens works on the open descriptor and sets both the access and modification times. A
    // failure of it or of close throws and leaves the written file in place.
    const bool timed = ::futimens(fd, times) == 0;
    if (::close(fd) != 0 || !timed)
        throw std::runtime_error("cannot finish " + path);
}

std::vector<std::uint8_t> MakeNoise(int records, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(records, 0)) * RecordBytes);
    // A xorshift state of 0 would stay 0 forever, so a seed of 0 is turned into 1. Each byte takes
    // the top 8 bits of the state.
    std::uint32_t state = seed != 0 ? seed : 1;
    for (std::uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    // The first two sync bytes inverted: 16 wrong bits, far out of sync.
    for (std::size_t at = 0; at < bytes.size(); at += RecordBytes) {
        bytes[at] = static_cast<std::uint8_t>(~0xA1);
        bytes[at + 1] = static_cast<std::uint8_t>(~0x16);
    }
    return bytes;
}

} // namespace tavrel::test
