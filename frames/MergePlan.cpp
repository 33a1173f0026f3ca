/*
 * Gathers each input's placed frames through a MergeInputScan, with one input open between
 * BeginInput and EndInput. Finish keeps the frames of the address most carried and puts each on
 * the 1/6 s grid from the earliest of them. It keeps the best copy per slot and joins kept frames
 * into runs of consecutive records, noting gaps and problems.
 */
#include "frames/MergePlan.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace tavrel::frames {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // Rounds toward negative infinity: for -7 and 6, q is -1 and the remainder -1, giving -2.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

UtcMillis Millis(std::int64_t sixths) {
    // Rounds to the nearest millisecond, halves up: 9 sixths gives FloorDiv(12, 6) = 2, and 8
    // gives 1.
    return FloorDiv(sixths + 3, 6);
}

// The address most placed frames carry; on a tie, the one met first in the order the
// inputs were named.
std::optional<int> MostCarried(const std::vector<PlacedFrame>& placed) {
    std::array<std::int64_t, 16> counts{};
    for (const PlacedFrame& frame : placed)
        ++counts[frame.address & 15u];
    // With no frames every count is zero, the second loop finds nothing, and the result is empty.
    const std::int64_t most = *std::max_element(counts.begin(), counts.end());
    for (const PlacedFrame& frame : placed)
        if (counts[frame.address & 15u] == most)
            return frame.address;
    return std::nullopt;
}

void AddToRuns(std::vector<MergeRun>& runs, const PlacedFrame& frame) {
    if (!runs.empty()) {
        MergeRun& run = runs.back();
        // A frame extends the last run only as the next record of the same input; anything else
        // starts a run of one.
        if (run.input == frame.input && run.firstRecord + run.records == frame.record) {
            ++run.records;
            return;
        }
    }
    runs.push_back({frame.input, frame.record, 1});
}

} // namespace

void MergePlanner::BeginInput(UtcMillis fileModified, std::optional<int> year) {
    if (scan_)
        throw std::logic_error("MergePlanner: an input is still open");
    if (inputs_.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("MergePlanner: too many inputs");
    scan_.emplace(static_cast<std::uint32_t>(inputs_.size()), fileModified, year);
}

void MergePlanner::Add(std::span<const std::uint8_t, RecordBytes> record) {
    if (!scan_)
        throw std::logic_error("MergePlanner: no input open");
    scan_->Add(record);
}

void MergePlanner::EndInput(std::int64_t size) {
    if (!scan_)
        throw std::logic_error("MergePlanner: no input open");
    const InputPlacement placement = scan_->Finish(placed_);
    scan_.reset();
    MergeInputCount count;
    count.records = placement.records;
    count.outOfSync = placement.outOfSync;
    count.unplaced = placement.unplaced;
    // Every record given to Add is counted, so with 3 records and a size of 3 * RecordBytes + 100,
    // this is 100.
    count.trailingBytes = size - placement.records * static_cast<std::int64_t>(RecordBytes);
    inputs_.push_back(count);
    firstTimes_.push_back(placement.firstTime);
}

MergePlan MergePlanner::Finish() {
    if (scan_)
        throw std::logic_error("MergePlanner: an input is still open");
    MergePlan plan;
    plan.inputs = std::move(inputs_);
    inputs_.clear();
    plan.firstTimes = std::move(firstTimes_);
    firstTimes_.clear();
    std::vector<PlacedFrame> frames = std::move(placed_);
    placed_.clear();

    plan.spacecraft = MostCarried(frames);
    // Frames of another spacecraft go; the rest fall on the grid of the earliest of them.
    std::int64_t origin = std::numeric_limits<std::int64_t>::max();
    std::size_t kept = 0;
    for (const PlacedFrame& frame : frames) {
        if (frame.address != plan.spacecraft) {
            ++plan.inputs[frame.input].otherSpacecraft;
            continue;
        }
        origin = std::min(origin, frame.time);
        frames[kept++] = frame;
    }
    frames.resize(kept);
    // Half a step rounds each frame to the nearest slot: 1.4 steps after origin gives slot 1, and
    // 1.6 steps gives slot 2.
    for (PlacedFrame& frame : frames)
        frame.slot = FloorDiv(frame.time - origin + HalfFrameStep, FrameStep);

    // One frame per slot: the best copy, then the input named first, then the earlier record.
    std::sort(frames.begin(), frames.end(), [](const PlacedFrame& a, const PlacedFrame& b) {
        if (a.slot != b.slot)
            return a.slot < b.slot;
        if (a.quality != b.quality)
            return a.quality < b.quality;
        if (a.input != b.input)
            return a.input < b.input;
        return a.record < b.record;
    });
    const PlacedFrame* last = nullptr;
    for (const PlacedFrame& frame : frames) {
        // After sorting, the first frame of a slot is its best copy. Each later one counts as a
        // duplicate of its own input.
        if (last && last->slot == frame.slot) {
            ++plan.inputs[frame.input].duplicates;
            continue;
        }
        ++plan.inputs[frame.input].kept;
        // The seconds are the time beyond one step: frames two steps apart give 1/6 s, recorded
        // after output record plan.records - 1.
        if (last && frame.slot - last->slot > 1)
            plan.gaps.push_back(
                {plan.records - 1,
                 static_cast<double>(frame.time - last->time - FrameStep) / 6000.0});
        AddToRuns(plan.runs, frame);
        plan.recordSlots.push_back(frame.slot);
        ++plan.records;
        last = &frame;
    }
    if (last) {
        plan.firstTime = Millis(frames.front().time);
        plan.lastTime = Millis(last->time);
    }

    // With no inputs, or only inputs whose every record is out of sync, the plan reports
    // NoFrameInSync alone.
    bool inSync = false;
    for (const MergeInputCount& input : plan.inputs)
        inSync = inSync || input.outOfSync < input.records;
    if (!inSync) {
        plan.problems.push_back({MergeProblemKind::NoFrameInSync, 0});
        return plan;
    }
    for (std::size_t i = 0; i < plan.inputs.size(); ++i)
        if (plan.inputs[i].kept + plan.inputs[i].duplicates == 0)
            plan.problems.push_back({MergeProblemKind::NoPlacedFrame, i});
    return plan;
}

} // namespace tavrel::frames
