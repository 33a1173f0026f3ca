/*
 * Drives a SegmentScan over a segment's records, whether from a file opened by path, a file
 * already open, or bytes in memory, and picks which reports of a set need inspecting again with
 * the following year. Each path builds one scan from the modification time and year, feeds it
 * whole records, and calls Finish once with the byte count, so a partial last record counts in the
 * size but never reaches the scan.
 */
#include "frames/SegmentReport.h"

#include "frames/SegmentFile.h"
#include "frames/SegmentScan.h"

namespace tavrel::frames {
namespace {

void AddRecords(SegmentScan& scan, std::span<const std::uint8_t> bytes) {
    // The bound drops a partial record at the end: InspectBytes passes raw bytes of any length.
    for (std::size_t at = 0; at + RecordBytes <= bytes.size(); at += RecordBytes)
        scan.Add(bytes.subspan(at).first<RecordBytes>());
}

} // namespace

SegmentReport InspectSegment(const std::string& path, const InspectOptions& options) {
    SegmentFile segment = OpenSegmentFile(path);
    SegmentReport report = InspectSegment(segment.file, segment.modified, path, options);
    segment.file.Close();
    return report;
}

SegmentReport InspectSegment(FileHandle& file, UtcMillis modified, std::string path,
                             const InspectOptions& options) {
    SegmentScan scan(modified, options.year);
    const std::int64_t size = ReadRecords(
        file, [&scan](std::span<const std::uint8_t> records) { AddRecords(scan, records); },
        options.stop);
    return scan.Finish(std::move(path), size);
}

std::vector<std::size_t> NextYearSegments(std::span<const SegmentReport> reports, int year) {
    std::vector<std::optional<UtcMillis>> firstTimes;
    for (const SegmentReport& report : reports)
        firstTimes.push_back(report.firstTime);
    const std::vector<bool> next = StartsInNextYear(firstTimes, year);
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < next.size(); ++i)
        if (next[i])
            indices.push_back(i);
    return indices;
}

SegmentReport InspectBytes(std::span<const std::uint8_t> bytes, UtcMillis fileModified,
                           const InspectOptions& options) {
    SegmentScan scan(fileModified, options.year);
    AddRecords(scan, bytes);
    return scan.Finish({}, static_cast<std::int64_t>(bytes.size()));
}

} // namespace tavrel::frames
