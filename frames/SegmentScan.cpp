/*
 * Turns records into a SegmentReport: records out of sync or with an out-of-range time code are
 * marked at once, the rest are dated and passed to TimeJudge, which calls back Accept for frames
 * it keeps (with the one kept before) and Reject for the rest. Finish must run once at the end so
 * the judge hands over the frames it still holds.
 */
#include "frames/SegmentScan.h"

#include <algorithm>
#include <utility>

namespace tavrel::frames {
namespace {

// About a second: a time code farther off is corrupted, or the run jumped.
constexpr std::int64_t TimeTolerance = 6 * 1000;

} // namespace

SegmentScan::SegmentScan(UtcMillis fileModified, std::optional<int> year)
    : fileModified_(fileModified), year_(year), judge_(TimeTolerance) {}

SegmentScan::Timed SegmentScan::TimeOf(std::int64_t record, const RecordView& view) const {
    const std::optional<Timed>& last = judge_.LastGood();
    const YearTime dated =
        SegmentFrameTime(last ? std::optional<YearTime>({last->year, last->time}) : std::nullopt,
                         fileModified_, year_, view.DayOfYear(), view.MillisecondsOfDay());
    return {record, dated.time, dated.year, view.MinorFrame()};
}

void SegmentScan::Add(std::span<const std::uint8_t, RecordBytes> record) {
    const std::int64_t index = records_++;
    const RecordView view(record);
    if (!view.InSync()) {
        report_.badRecords.Add(index);
        return;
    }
    ++report_.framesInSync;
    ++addresses_[static_cast<std::size_t>(view.SpacecraftAddress())];
    if (!view.TimeCodeInRange()) {
        ++report_.badTimeCodes;
        report_.badRecords.Add(index);
        return;
    }
    judge_.Add(
        TimeOf(index, view), [this](const Timed& f, const Timed* p) { Accept(f, p); },
        [this](const Timed& f) { Reject(f); });
}

void SegmentScan::Accept(const Timed& frame, const Timed* previous) {
    if (previous == nullptr) {
        report_.firstTime = frame.time;
    } else {
        const Timed& last = *previous;
        const std::int64_t step = Sixths(frame.time - last.time);
        const std::int64_t expected = FrameStep * (frame.record - last.record);
        // Records two apart whose time moved by three frame periods give step - expected of one
        // period, over half a step, so a gap is counted after last.record; a step within half a
        // period of zero is a duplicate whatever the record distance.
        if (step < -HalfFrameStep)
            ++report_.backwardJumps;
        else if (step <= HalfFrameStep)
            ++report_.duplicatedFrames;
        else if (step - expected > HalfFrameStep)
            report_.gaps.push_back({last.record, static_cast<double>(step - expected) / 6000.0});
        // The minor frame number moves on by one for every frame period gone by.
        if (last.minorFrame >= 1 && last.minorFrame <= 3 && frame.minorFrame >= 1 &&
            frame.minorFrame <= 3) {
            // Rounds the step to the nearest whole number of periods, away from zero at the half,
            // since integer division truncates toward zero.
            const std::int64_t periods =
                (step >= 0 ? step + HalfFrameStep : step - HalfFrameStep) / FrameStep;
            // Example: last minor frame 3 and 2 periods on give ((2 + 2) % 3 + 3) % 3 + 1 = 2; the
            // second modulo keeps a negative period count within 1-3.
            const std::int64_t expectedMinor = ((last.minorFrame - 1 + periods) % 3 + 3) % 3 + 1;
            if (frame.minorFrame != expectedMinor)
                ++report_.cycleBreaks;
        }
    }
    report_.lastTime = frame.time;
}

void SegmentScan::Reject(const Timed& frame) {
    ++report_.badTimeCodes;
    report_.badRecords.Add(frame.record);
}

SegmentReport SegmentScan::Finish(std::string path, std::int64_t size) {
    judge_.Finish([this](const Timed& f, const Timed* p) { Accept(f, p); },
                  [this](const Timed& f) { Reject(f); });

    SegmentReport report = std::move(report_);
    report_ = {};
    report.path = std::move(path);
    report.size = size;
    report.records = records_;
    report.trailingBytes = size - records_ * static_cast<std::int64_t>(RecordBytes);
    if (report.framesInSync > 0) {
        // max_element returns the first of equal counts, so a tie goes to the lowest address.
        const auto most = std::max_element(addresses_.begin(), addresses_.end());
        report.spacecraft = static_cast<int>(most - addresses_.begin());
    }
    return report;
}

} // namespace tavrel::frames
