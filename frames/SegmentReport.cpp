#include "frames/SegmentReport.h"

#include "frames/SegmentFile.h"
#include "frames/SegmentScan.h"

namespace tavrel::frames {
namespace {

void AddRecords(SegmentScan& scan, std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at + RecordBytes <= bytes.size(); at += RecordBytes)
        scan.Add(bytes.subspan(at).first<RecordBytes>());
}

} // namespace

SegmentReport InspectSegment(const std::string& path, const InspectOptions& options) {
    SegmentFile segment = OpenSegmentFile(path);
    SegmentScan scan(segment.modified, options.year);
    const std::int64_t size = ReadRecords(
        segment.file, [&scan](std::span<const std::uint8_t> records) { AddRecords(scan, records); },
        options.stop);
    segment.file.Close();
    return scan.Finish(path, size);
}

SegmentReport InspectBytes(std::span<const std::uint8_t> bytes, UtcMillis fileModified,
                           const InspectOptions& options) {
    SegmentScan scan(fileModified, options.year);
    AddRecords(scan, bytes);
    return scan.Finish({}, static_cast<std::int64_t>(bytes.size()));
}

} // namespace tavrel::frames
