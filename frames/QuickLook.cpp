/*
 * Draws a reduced grey picture of one AVHRR channel of a segment file, and scans the same records
 * for the file's report in the same read. RenderQuickLook sets how many records a line stands for
 * from the size at open. It samples the first record of each line with ChannelSampler and tallies
 * the counts in one of two Histograms, chosen by sync. StretchTable then maps counts to grey
 * between the 1st and 99th percentile of the chosen tally, and the report's bad-record runs mark
 * the left pixel of their rows.
 */
#include "frames/QuickLook.h"

#include "frames/Record.h"
#include "frames/SegmentFile.h"
#include "frames/SegmentScan.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

namespace tavrel::frames {
namespace {

constexpr int Reduction = 4;
// Samples are 10 bits wide, so every count is below 1024.
constexpr std::size_t Counts = 1024;

// The smallest count that more than `fraction` of the values counted do not exceed.
std::uint16_t Percentile(const std::array<std::uint64_t, Counts>& histogram, std::uint64_t total,
                         double fraction) {
    // wanted truncates: of 1000 values at 0.01 it is 10, so the result is the first count by which
    // 11 values were seen. With nothing counted, the result is 1023.
    const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total));
    std::uint64_t seen = 0;
    for (std::size_t count = 0; count < Counts; ++count) {
        seen += histogram[count];
        if (seen > wanted)
            return static_cast<std::uint16_t>(count);
    }
    return static_cast<std::uint16_t>(Counts - 1);
}

// Counts of each value over lines of the picture. Neighbouring pixels often hold the same
// count; four tallies taken in turn keep one increment from waiting for the one before.
class Histogram final {
public:
    void Add(const std::uint16_t* line) {
        // Four pixels are taken per step; QuickLookWidth, 512, is a multiple of four.
        for (int x = 0; x < QuickLookWidth; x += 4) {
            ++tallies_[0][line[x]];
            ++tallies_[1][line[x + 1]];
            ++tallies_[2][line[x + 2]];
            ++tallies_[3][line[x + 3]];
        }
        total_ += QuickLookWidth;
    }
    std::uint64_t Total() const { return total_; }
    std::array<std::uint64_t, Counts> Sum() const {
        std::array<std::uint64_t, Counts> sum{};
        for (const auto& tally : tallies_)
            for (std::size_t count = 0; count < Counts; ++count)
                sum[count] += tally[count];
        return sum;
    }

private:
    std::array<std::array<std::uint32_t, Counts>, 4> tallies_{};
    std::uint64_t total_ = 0;
};

// Grey levels for every count: a linear stretch from `low` (black) to `high` (white).
std::array<std::uint8_t, Counts> StretchTable(std::size_t low, std::size_t high) {
    std::array<std::uint8_t, Counts> grey{};
    for (std::size_t count = 0; count < Counts; ++count) {
        // Values are rounded to the nearest grey by adding half the span: with low 100 and high
        // 900, count 500 gives (400 × 255 + 400) / 800 = 128. When low equals high, that one count
        // is 128, those below it are black and those above it white.
        if (count < low)
            grey[count] = 0;
        else if (count >= high)
            grey[count] = high == low && count == low ? 128 : 255;
        else
            grey[count] =
                static_cast<std::uint8_t>(((count - low) * 255 + (high - low) / 2) / (high - low));
    }
    return grey;
}

// Every fourth earth-view pixel of `channel` lies 200 bits (25 bytes) after the one
// before, so all of them sit at the same bit offset within two bytes.
class ChannelSampler final {
public:
    explicit ChannelSampler(int channel) {
        // Pixel 0 of channel c is word 751 + c - 1, which starts at bit 10 × (750 + c - 1):
        // channel 1 gives bit 7500, byte 937, offset 4 and shift 2. The bit offsets of channels
        // 1-5 are 4, 6, 0, 2 and 4, so the ten bits always lie within the two bytes read.
        const std::size_t bit = 10 * (750 + static_cast<std::size_t>(channel - 1));
        first_ = bit / 8;
        shift_ = 6 - static_cast<unsigned>(bit % 8);
    }

    void Sample(std::span<const std::uint8_t, RecordBytes> record, std::uint16_t* out) const {
        const std::uint8_t* at = record.data() + first_;
        // Each step is 25 bytes: four pixels of five 10-bit words each.
        for (int x = 0; x < QuickLookWidth; ++x, at += 5 * Reduction * 10 / 8)
            out[x] = static_cast<std::uint16_t>(((at[0] << 8 | at[1]) >> shift_) & 0x3FF);
    }

private:
    std::size_t first_ = 0;
    unsigned shift_ = 0;
};

} // namespace

QuickLook RenderQuickLook(const std::string& path, int channel, const std::stop_token& stop,
                          int maxLines) {
    SegmentReport report;
    return RenderQuickLook(path, channel, report, stop, maxLines);
}

QuickLook RenderQuickLook(const std::string& path, int channel, SegmentReport& report,
                          const std::stop_token& stop, int maxLines) {
    if (channel < 1 || channel > 5)
        throw std::invalid_argument("AVHRR channel " + std::to_string(channel));
    if (maxLines < 1)
        throw std::invalid_argument("a quick-look of " + std::to_string(maxLines) + " lines");
    SegmentFile segment = OpenSegmentFile(path);
    SegmentScan scan(segment.modified, std::nullopt);

    // Records a line stands for: the smallest multiple of the reduction that keeps the file
    // within maxLines lines.
    const std::int64_t whole = segment.file.Size() / static_cast<std::int64_t>(RecordBytes);
    const std::int64_t perPass = std::int64_t{Reduction} * maxLines;
    const std::int64_t perLine =
        Reduction * std::max<std::int64_t>(1, (whole + perPass - 1) / perPass);
    // The cap holds the picture to maxLines lines even if the file grows while it is read; the
    // reserve only guesses from the size at open.
    const std::size_t mostCounts = static_cast<std::size_t>(maxLines) * QuickLookWidth;
    std::vector<std::uint16_t> counts;
    counts.reserve(std::min(
        static_cast<std::size_t>((whole + perLine - 1) / perLine) * QuickLookWidth, mostCounts));
    const ChannelSampler sampler(channel);
    // Lines out of sync are noise: they are drawn, but do not set the stretch.
    Histogram inSync;
    Histogram outOfSync;
    std::int64_t record = 0;

    const std::int64_t size = ReadRecords(
        segment.file,
        [&](std::span<const std::uint8_t> records) {
            for (std::size_t at = 0; at + RecordBytes <= records.size(); at += RecordBytes) {
                const auto bytes = records.subspan(at).first<RecordBytes>();
                scan.Add(bytes);
                // Every record goes to the scan, but only records 0, perLine, 2 × perLine and so
                // on are drawn, and none past the cap.
                if (record++ % perLine != 0 || counts.size() >= mostCounts)
                    continue;
                const std::size_t line = counts.size();
                counts.resize(line + QuickLookWidth);
                sampler.Sample(bytes, counts.data() + line);
                (RecordView(bytes).InSync() ? inSync : outOfSync).Add(counts.data() + line);
            }
        },
        stop);
    segment.file.Close();
    report = scan.Finish(path, size);

    // When no drawn line was in sync, the out-of-sync lines set the stretch, so a picture of noise
    // is still stretched.
    const Histogram& stretchFrom = inSync.Total() > 0 ? inSync : outOfSync;
    const std::array<std::uint64_t, Counts> drawn = stretchFrom.Sum();
    const std::uint64_t total = stretchFrom.Total();
    // The 1st percentile never exceeds the 99th, so low is never above high.
    const auto grey = StretchTable(Percentile(drawn, total, 0.01), Percentile(drawn, total, 0.99));

    QuickLook look;
    look.recordsPerLine = static_cast<int>(perLine);
    look.width = QuickLookWidth;
    look.height = static_cast<int>(counts.size() / QuickLookWidth);
    look.pixels.resize(counts.size());
    std::uint8_t* pixel = look.pixels.data();
    for (const std::uint16_t count : counts)
        *pixel++ = grey[count];

    for (const RecordRun& bad : report.badRecords.Runs()) {
        // A run's rows are its records divided by perLine: with perLine 4, records 6-9 mark rows 1
        // and 2. A run starting past the last row ends the marking.
        if (bad.first / perLine >= look.height)
            break;
        const auto firstRow = static_cast<int>(bad.first / perLine);
        const auto lastRow =
            static_cast<int>(std::min<std::int64_t>((bad.End() - 1) / perLine, look.height - 1));
        for (int row = firstRow; row <= lastRow; ++row) {
            // Two runs can fall in one row; comparing with the last mark keeps that row from being
            // listed twice when runs come in order.
            if (!look.markedRows.empty() && look.markedRows.back() == row)
                continue;
            look.markedRows.push_back(row);
            const std::size_t left = static_cast<std::size_t>(row) * QuickLookWidth;
            // The mark contrasts with the pixel beside it: black when that pixel is 128 or
            // lighter, and white otherwise.
            look.pixels[left] = look.pixels[left + 1] >= 128 ? 0 : 255;
        }
    }
    return look;
}

} // namespace tavrel::frames
