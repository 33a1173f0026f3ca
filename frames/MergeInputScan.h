#pragma once

#include "frames/FrameTime.h"
#include "frames/Record.h"
#include "frames/TimeJudge.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavrel::frames {

// A frame in sync with a time to place it by: one entry per record, so that a merge holds
// no frame's bytes.
struct PlacedFrame {
    std::int64_t time = 0; // sixths of a millisecond since 1970, so that the step is whole
    std::int64_t slot = 0;
    std::int64_t record = 0;
    std::uint32_t input = 0;
    // Lower is better: a time from its own code, then fewer wrong sync bits.
    std::uint8_t quality = 0;
    std::uint8_t address = 0;
};

// The quality of a frame placed by its neighbours: worse than any placed by its own code.
inline constexpr std::uint8_t TimeFromNeighbours = MaxSyncBitErrors + 1;

// What one input's records came to.
struct InputPlacement {
    std::int64_t records = 0;
    std::int64_t outOfSync = 0;
    std::int64_t unplaced = 0;
    // The first frame in file order placed by its own time code, as the year given for the
    // input dates it.
    std::optional<UtcMillis> firstTime;
};

// Places the frames of one input, read in file order. A frame in sync takes the time of its
// own code when that lies on the 1/6 s step of its good neighbours in the file (TimeJudge,
// within a quarter step); a frame whose code does not takes the time its good neighbours
// give it, one step per record from the nearest good frame before or after it. Where the
// good frames before and after it disagree (frames were lost, or repeated, between them), or
// the file has no good frame, it cannot be placed.
class MergeInputScan final {
public:
    MergeInputScan(std::uint32_t input, UtcMillis fileModified, std::optional<int> year);

    void Add(std::span<const std::uint8_t, RecordBytes> record);
    // Appends the placed frames to `placed`, in record order.
    InputPlacement Finish(std::vector<PlacedFrame>& placed);

private:
    struct Timed {
        std::int64_t record = 0;
        UtcMillis time = 0;
        int year = 0;
        std::size_t entry = 0; // in frames_
    };

    void Good(const Timed& frame);
    // Appends the frames placed by their own code or their neighbours' to `placed`, in record
    // order; returns how many could not be placed.
    std::int64_t Place(std::vector<PlacedFrame>& placed) const;

    std::uint32_t input_;
    UtcMillis fileModified_;
    std::optional<int> year_;
    std::int64_t records_ = 0;
    std::int64_t outOfSync_ = 0;
    TimeJudge<Timed> judge_;
    // Every frame in sync, in record order. Until its neighbours place it, a frame whose own
    // code was not found good has `quality` TimeFromNeighbours or more and no time.
    std::vector<PlacedFrame> frames_;
};

} // namespace tavrel::frames
