#pragma once

#include "frames/FrameTime.h"
#include "frames/MergeInputScan.h"
#include "frames/Record.h"
#include "frames/SegmentReport.h"
#include "runtime/FileHandle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrel::frames {

// Records `firstRecord` to `firstRecord + records - 1` of input `input`, copied as they are.
struct MergeRun {
    std::size_t input = 0;
    std::int64_t firstRecord = 0;
    std::int64_t records = 0;
};

// What became of one input's whole records:
// kept + duplicates + outOfSync + unplaced + otherSpacecraft == records.
struct MergeInputCount {
    std::int64_t records = 0;
    std::int64_t kept = 0;
    std::int64_t duplicates = 0; // placed, but another copy of their slot was kept
    std::int64_t outOfSync = 0;
    std::int64_t unplaced = 0; // in sync, but no time to place them by
    std::int64_t otherSpacecraft = 0;
    std::int64_t trailingBytes = 0; // a torn last record, left out

    bool operator==(const MergeInputCount&) const = default;
};

enum class MergeProblemKind {
    NoFrameInSync, // no input holds a frame in sync: nothing to merge
    NoPlacedFrame, // `input` holds no placed frame of the merged spacecraft
};

struct MergeProblem {
    MergeProblemKind kind = MergeProblemKind::NoFrameInSync;
    std::size_t input = 0;

    bool operator==(const MergeProblem&) const = default;
};

// Which records of which inputs make the merged pass, in output order. A slot is a place on
// the pass's 1/6 s grid, counted from the earliest placed frame of the merged spacecraft.
struct MergePlan {
    std::vector<MergeRun> runs; // the first holds the earliest kept frame
    // The slot of each output record, rising (not `slots`, a word Qt takes for itself).
    std::vector<std::int64_t> recordSlots;
    std::vector<MergeInputCount> inputs;
    // Each input's first frame placed by its own time code, of any spacecraft, as the year
    // given for the input dates it: what tells which input starts after New Year.
    std::vector<std::optional<UtcMillis>> firstTimes;
    std::optional<int> spacecraft; // the address most placed frames carry
    std::optional<UtcMillis> firstTime;
    std::optional<UtcMillis> lastTime;
    std::int64_t records = 0;
    // Slots without a frame: `afterRecord` counts output records from 0, `seconds` is the time
    // missing beyond the 1/6 s step.
    std::vector<FrameGap> gaps;
    std::vector<MergeProblem> problems;
};

// Plans a merge by reading every record of every input once, input by input in the order
// they are named, records in file order. Holds one small entry per record in sync, never a
// frame's bytes.
class MergePlanner final {
public:
    // Starts the next input: its file's modification time and, when the caller knows it, the
    // year of its first frame (otherwise chosen from the modification time).
    void BeginInput(UtcMillis fileModified, std::optional<int> year = std::nullopt);
    void Add(std::span<const std::uint8_t, RecordBytes> record);
    // Ends the input; `size` is its size in bytes, a partial last record included.
    void EndInput(std::int64_t size);

    MergePlan Finish();

private:
    std::optional<MergeInputScan> scan_;
    std::vector<PlacedFrame> placed_;
    std::vector<MergeInputCount> inputs_;
    std::vector<std::optional<UtcMillis>> firstTimes_;
};

// An input file of a merge, with the year of its first frame when the caller knows it.
struct MergeSource {
    std::string path;
    std::optional<int> year;
};

// Reads each file once, front to back, and plans their merge. Throws EInOutError, or
// InspectionStopped when `stop` asks for it; every file is closed.
MergePlan PlanMerge(std::span<const MergeSource> sources, const std::stop_token& stop = {});

// An input of a merge already open (a regular file), read from its start whatever its
// position, so that what is planned is what is then copied.
struct MergeFile {
    FileHandle* file = nullptr;
    UtcMillis modified = 0; // the year of its first frame is chosen from it
};

// Plans the merge of open files, read front to back in the order given; `beforeInput` is
// told which file is read next. A year given is that of the earliest frame of them all
// (StartsInNextYear): the files whose first frame lies after New Year from it are placed in
// the year after, which takes a second reading of the files when there are any. Throws
// EInOutError, or InspectionStopped when `stop` asks for it.
MergePlan PlanMergeFiles(std::span<const MergeFile> files, std::optional<int> year,
                         const std::function<void(std::size_t)>& beforeInput = {},
                         const std::stop_token& stop = {});

} // namespace tavrel::frames
