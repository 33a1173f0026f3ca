#pragma once

#include "frames/FrameTime.h"
#include "frames/RecordRuns.h"
#include "runtime/FileHandle.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrel::frames {

// Frames lost inside a segment: good frames stop after record `afterRecord` (counting
// from 0) and resume `seconds` later than the 1/6 s step.
struct FrameGap {
    std::int64_t afterRecord = 0;
    double seconds = 0;
};

// What one segment file holds. A file with no frame in sync is not HRPT; that is a
// finding, not an error.
struct SegmentReport {
    std::string path;
    std::int64_t size = 0;
    std::int64_t records = 0;       // whole records
    std::int64_t trailingBytes = 0; // a partial last record
    std::int64_t framesInSync = 0;
    std::optional<int> spacecraft;      // the address most frames in sync carry
    std::optional<UtcMillis> firstTime; // first and last good time
    std::optional<UtcMillis> lastTime;
    std::int64_t badTimeCodes = 0;
    std::int64_t duplicatedFrames = 0;
    std::vector<FrameGap> gaps;
    std::int64_t cycleBreaks = 0; // minor frame number not following 1, 2, 3
    // Good frames whose time goes back from the good frame before them.
    std::int64_t backwardJumps = 0;
    // Records out of sync or with a bad time code, counting from 0 (the quick-look marks).
    RecordRuns badRecords;

    bool IsHrpt() const { return framesInSync > 0; }
};

// A reading given up because its caller asked it to stop.
class InspectionStopped final : public std::runtime_error {
public:
    InspectionStopped() : std::runtime_error("stopped") {}
};

struct InspectOptions {
    // The year of the first frame; otherwise chosen from the file's modification time.
    std::optional<int> year;
    // Asked to stop, the reading ends with InspectionStopped.
    std::stop_token stop{};
};

// Reads the file once, front to back. Throws EInOutError, or InspectionStopped when
// `options.stop` asks for it; every file is closed.
SegmentReport InspectSegment(const std::string& path, const InspectOptions& options = {});

// The same over a file already open (a regular one), read from its start whatever its
// position, so that what is inspected is what is then copied. `modified` is its
// modification time, `path` the name the report gives.
SegmentReport InspectSegment(FileHandle& file, UtcMillis modified, std::string path,
                             const InspectOptions& options = {});

// The segments of a set, each inspected with `year` for its first frame, that lie after
// New Year from the set's earliest frame (StartsInNextYear): each is to be inspected
// again with the year after.
std::vector<std::size_t> NextYearSegments(std::span<const SegmentReport> reports, int year);

// The same over bytes in memory, with the modification time the year is chosen from.
SegmentReport InspectBytes(std::span<const std::uint8_t> bytes, UtcMillis fileModified,
                           const InspectOptions& options = {});

} // namespace tavrel::frames
