/*
 * Turns a segment report's gap list and bad-record runs into flat byte arrays and back. Each entry
 * is two 64-bit fields that Put writes and Get reads lowest byte first, so the layout is the same
 * on any machine. A length that is not a whole number of 16-byte entries reads back as none.
 */
#include "frames/ReportBlobs.h"

#include <bit>

namespace tavrel::frames {

namespace {

constexpr std::size_t EntryBytes = 16;

void Put(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
    // For example, 0x0102 is written as 02 01 and then six zero bytes.
    for (int shift = 0; shift < 64; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Needs at + 8 <= size; the decoders guarantee it by stepping 16 over a length that is a multiple
// of 16.
std::uint64_t Get(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value |= std::uint64_t{bytes[at + i]} << (8 * i);
    return value;
}

} // namespace

std::vector<std::uint8_t> GapBytes(const std::vector<FrameGap>& gaps) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(gaps.size() * EntryBytes);
    for (const FrameGap& gap : gaps) {
        Put(bytes, static_cast<std::uint64_t>(gap.afterRecord));
        // bit_cast keeps the double's exact bits, NaN included.
        Put(bytes, std::bit_cast<std::uint64_t>(gap.seconds));
    }
    return bytes;
}

std::vector<std::uint8_t> RunBytes(const RecordRuns& runs) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(runs.Runs().size() * EntryBytes);
    for (const RecordRun& run : runs.Runs()) {
        Put(bytes, static_cast<std::uint64_t>(run.first));
        Put(bytes, static_cast<std::uint64_t>(run.count));
    }
    return bytes;
}

std::optional<std::vector<FrameGap>> GapsFrom(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % EntryBytes != 0)
        return std::nullopt;
    std::vector<FrameGap> gaps;
    gaps.reserve(bytes.size() / EntryBytes);
    for (std::size_t at = 0; at < bytes.size(); at += EntryBytes)
        gaps.push_back(
            {static_cast<std::int64_t>(Get(bytes, at)), std::bit_cast<double>(Get(bytes, at + 8))});
    return gaps;
}

std::optional<RecordRuns> RunsFrom(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % EntryBytes != 0)
        return std::nullopt;
    RecordRuns runs;
    for (std::size_t at = 0; at < bytes.size(); at += EntryBytes)
        if (!runs.Append({static_cast<std::int64_t>(Get(bytes, at)),
                          static_cast<std::int64_t>(Get(bytes, at + 8))}))
            return std::nullopt;
    return runs;
}

} // namespace tavrel::frames
