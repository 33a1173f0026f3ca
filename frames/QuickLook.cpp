#include "frames/QuickLook.h"

#include "frames/Record.h"
#include "frames/SegmentFile.h"
#include "frames/SegmentScan.h"

#include <array>
#include <cstddef>
#include <stdexcept>

namespace tavrel::frames {
namespace {

constexpr int Reduction = 4;
constexpr std::size_t Counts = 1024;

// The smallest count at or above which lie all but `fraction` of the values counted.
std::uint16_t Percentile(const std::array<std::uint64_t, Counts>& histogram, std::uint64_t total,
                         double fraction) {
    const auto wanted = static_cast<std::uint64_t>(fraction * static_cast<double>(total));
    std::uint64_t seen = 0;
    for (std::size_t count = 0; count < Counts; ++count) {
        seen += histogram[count];
        if (seen > wanted)
            return static_cast<std::uint16_t>(count);
    }
    return static_cast<std::uint16_t>(Counts - 1);
}

std::uint8_t Stretch(std::uint16_t value, std::uint16_t low, std::uint16_t high) {
    if (value <= low)
        return value < low || high > low ? 0 : 128;
    if (value >= high)
        return 255;
    return static_cast<std::uint8_t>(((value - low) * 255 + (high - low) / 2) / (high - low));
}

} // namespace

QuickLook RenderQuickLook(const std::string& path, int channel) {
    if (channel < 1 || channel > 5)
        throw std::invalid_argument("AVHRR channel " + std::to_string(channel));
    SegmentFile segment = OpenSegmentFile(path);
    SegmentScan scan(segment.modified, std::nullopt);

    std::vector<std::uint16_t> counts;
    const std::int64_t expectedRows =
        (segment.file.Size() / static_cast<std::int64_t>(RecordBytes) + Reduction - 1) / Reduction;
    counts.reserve(static_cast<std::size_t>(expectedRows) * QuickLookWidth);
    // Lines out of sync are noise: they are drawn, but do not set the stretch.
    std::array<std::uint64_t, Counts> inSync{};
    std::array<std::uint64_t, Counts> outOfSync{};
    std::int64_t record = 0;

    const std::int64_t size = ReadRecords(segment.file, [&](std::span<const std::uint8_t> records) {
        for (std::size_t at = 0; at + RecordBytes <= records.size(); at += RecordBytes) {
            const auto bytes = records.subspan(at).first<RecordBytes>();
            scan.Add(bytes);
            if (record++ % Reduction != 0)
                continue;
            const RecordView view(bytes);
            auto& histogram = view.InSync() ? inSync : outOfSync;
            for (int x = 0; x < QuickLookWidth; ++x) {
                const std::uint16_t count = view.Pixel(x * Reduction, channel);
                counts.push_back(count);
                ++histogram[count];
            }
        }
    });
    segment.file.Close();
    const SegmentReport report = scan.Finish(path, size);

    std::uint64_t total = 0;
    for (std::size_t i = 0; i < Counts; ++i)
        total += inSync[i];
    const auto& histogram = total > 0 ? inSync : outOfSync;
    if (total == 0)
        for (const std::uint64_t n : outOfSync)
            total += n;
    const std::uint16_t low = Percentile(histogram, total, 0.01);
    const std::uint16_t high = Percentile(histogram, total, 0.99);

    QuickLook look;
    look.width = QuickLookWidth;
    look.height = static_cast<int>(counts.size() / QuickLookWidth);
    look.pixels.resize(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i)
        look.pixels[i] = Stretch(counts[i], low, high);

    for (const std::int64_t bad : report.badRecords) {
        const auto row = static_cast<int>(bad / Reduction);
        if (row >= look.height || (!look.markedRows.empty() && look.markedRows.back() == row))
            continue;
        look.markedRows.push_back(row);
        const std::size_t left = static_cast<std::size_t>(row) * QuickLookWidth;
        look.pixels[left] = look.pixels[left + 1] >= 128 ? 0 : 255;
    }
    return look;
}

} // namespace tavrel::frames
