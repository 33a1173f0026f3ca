#include "frames/MergeInputScan.h"

#include <algorithm>
#include <cstdlib>

namespace tavrel::frames {
namespace {

// A quarter step: a code nearer its neighbours' step than this lies in the slot they give
// it, so its own time and theirs put it in the same place; farther off, it is a jump that
// a following frame must confirm, or a corrupted code.
constexpr std::int64_t StepTolerance = FrameStep / 4;

bool FromNeighbours(const PlacedFrame& frame) {
    return frame.quality >= TimeFromNeighbours;
}

} // namespace

MergeInputScan::MergeInputScan(std::uint32_t input, UtcMillis fileModified, std::optional<int> year)
    : input_(input), fileModified_(fileModified), year_(year), judge_(StepTolerance) {}

void MergeInputScan::Add(std::span<const std::uint8_t, RecordBytes> record) {
    const std::int64_t index = records_++;
    const RecordView view(record);
    const int syncErrors = view.SyncBitErrors();
    if (syncErrors > MaxSyncBitErrors) {
        ++outOfSync_;
        return;
    }
    const std::size_t entry = frames_.size();
    frames_.push_back({0, 0, index, input_,
                       static_cast<std::uint8_t>(TimeFromNeighbours + syncErrors),
                       static_cast<std::uint8_t>(view.SpacecraftAddress())});
    if (!view.TimeCodeInRange())
        return;
    const std::optional<Timed>& last = judge_.LastGood();
    const YearTime dated =
        SegmentFrameTime(last ? std::optional<YearTime>({last->year, last->time}) : std::nullopt,
                         fileModified_, year_, view.DayOfYear(), view.MillisecondsOfDay());
    // A frame found bad keeps its quality: its neighbours place it later.
    judge_.Add(
        Timed{index, dated.time, dated.year, entry},
        [this](const Timed& frame, const Timed*) { Good(frame); }, [](const Timed&) {});
}

void MergeInputScan::Good(const Timed& frame) {
    PlacedFrame& placed = frames_[frame.entry];
    placed.time = Sixths(frame.time);
    placed.quality = static_cast<std::uint8_t>(placed.quality - TimeFromNeighbours);
}

std::int64_t MergeInputScan::Place(std::vector<PlacedFrame>& placed) const {
    std::int64_t unplaced = 0;
    const PlacedFrame* earlier = nullptr;
    std::vector<PlacedFrame> waiting; // without a time of their own since `earlier`
    // Places the waiting frames between the good frames `earlier` and `later` (either may be
    // missing): both must put them in the same place, one step per record from one to the
    // other.
    const auto placeWaiting = [&](const PlacedFrame* later) {
        const bool agree =
            !earlier || !later ||
            std::llabs(later->time - earlier->time -
                       FrameStep * (later->record - earlier->record)) <= StepTolerance;
        for (PlacedFrame& frame : waiting) {
            if (!agree || (!earlier && !later)) {
                ++unplaced;
                continue;
            }
            frame.time = earlier ? earlier->time + FrameStep * (frame.record - earlier->record)
                                 : later->time - FrameStep * (later->record - frame.record);
            placed.push_back(frame);
        }
        waiting.clear();
    };
    for (const PlacedFrame& frame : frames_) {
        if (FromNeighbours(frame)) {
            waiting.push_back(frame);
            continue;
        }
        placeWaiting(&frame);
        placed.push_back(frame);
        earlier = &frame;
    }
    placeWaiting(nullptr);
    return unplaced;
}

InputPlacement MergeInputScan::Finish(std::vector<PlacedFrame>& placed) {
    judge_.Finish([this](const Timed& frame, const Timed*) { Good(frame); }, [](const Timed&) {});
    const std::int64_t unplaced = Place(placed);
    std::optional<UtcMillis> firstTime;
    const auto own = std::find_if(frames_.begin(), frames_.end(),
                                  [](const PlacedFrame& frame) { return !FromNeighbours(frame); });
    if (own != frames_.end())
        firstTime = own->time / 6; // whole milliseconds, from the code
    frames_.clear();
    frames_.shrink_to_fit();
    return {records_, outOfSync_, unplaced, firstTime};
}

} // namespace tavrel::frames
