/*
 * Reads the fields of one HRPT record in place: 10-bit words counted from 1, header fields at
 * fixed bits, a count of sync bit errors, and a name for a spacecraft address.
 */
#include "frames/Record.h"

namespace tavrel::frames {
namespace {

// Bytes 0-6 of the frame sync and the top four bits of byte 7: A1 16 FD 71 9D 83 C9 5x.
constexpr std::uint64_t SyncPattern = 0xA116FD719D83C950u;

} // namespace

std::uint16_t RecordView::Word(std::size_t k) const {
    if (k < 1 || k > FrameWords)
        return 0;
    // Word k starts at bit 10 × (k - 1). Three bytes are read and shifted right by 14 - s to bring
    // its ten bits down: word 2 is at bit 10, so byte 1, s 2 and shift 12.
    const std::size_t bit = 10 * (k - 1);
    const std::size_t i = bit / 8;
    const std::size_t s = bit % 8;
    const unsigned three = static_cast<unsigned>(bytes_[i]) << 16 |
                           static_cast<unsigned>(bytes_[i + 1]) << 8 | bytes_[i + 2];
    return static_cast<std::uint16_t>((three >> (14 - s)) & 0x3FF);
}

int RecordView::SyncBitErrors() const {
    // The 60 sync bits as one number, counted without a library call for every frame.
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i)
        head = head << 8 | bytes_[i];
    // The shift drops the four bits of byte 7 that the pattern leaves open, keeping 60 bits. The
    // steps below add the set bits in pairs, then nibbles, then bytes, and the multiply sums the
    // bytes into the top one.
    std::uint64_t wrong = (head ^ SyncPattern) >> 4;
    wrong -= (wrong >> 1) & 0x5555555555555555u;
    wrong = (wrong & 0x3333333333333333u) + ((wrong >> 2) & 0x3333333333333333u);
    wrong = (wrong + (wrong >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((wrong * 0x0101010101010101u) >> 56);
}

int RecordView::SpacecraftAddress() const {
    return (bytes_[7] & 1) << 3 | bytes_[8] >> 5;
}

int RecordView::MinorFrame() const {
    return (bytes_[7] >> 1) & 3;
}

bool RecordView::Channel3A() const {
    return ((bytes_[8] >> 2) & 1) != 0;
}

int RecordView::DayOfYear() const {
    return bytes_[10] << 1 | bytes_[11] >> 7;
}

std::uint32_t RecordView::MillisecondsOfDay() const {
    return static_cast<std::uint32_t>(bytes_[11] & 7) << 24 |
           static_cast<std::uint32_t>(bytes_[12]) << 16 |
           static_cast<std::uint32_t>(bytes_[13]) << 8 | bytes_[14];
}

bool RecordView::TimeCodeInRange() const {
    const int day = DayOfYear();
    // The day must be 1-366, and the time of day must be below 24 hours in milliseconds.
    return day >= 1 && day <= 366 && MillisecondsOfDay() < 86'400'000u;
}

std::uint16_t RecordView::Pixel(int pixel, int channel) const {
    if (pixel < 0 || pixel >= EarthViewPixels || channel < 1 || channel > 5)
        return 0;
    // Each pixel's five channels follow one another from word 751: pixel 1 of channel 1 is word
    // 756.
    return Word(static_cast<std::size_t>(751 + 5 * pixel + channel - 1));
}

std::string SpacecraftName(int address) {
    switch (address) {
    case 7:
        return "NOAA-15";
    case 3:
        return "NOAA-16";
    case 13:
        return "NOAA-18";
    case 15:
        return "NOAA-19";
    default:
        return "address " + std::to_string(address);
    }
}

} // namespace tavrel::frames
