#include "frames/SegmentScan.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tavrel::frames {
namespace {

// Times are compared in sixths of a millisecond, so that the 1/6 s step is a whole number.
constexpr std::int64_t Step = 1000; // one frame period, 1/6 s
constexpr std::int64_t HalfStep = Step / 2;
constexpr std::int64_t TimeTolerance = 6 * 1000; // about a second: a corrupted code beyond it
constexpr std::size_t MaxHeld = 8;
constexpr UtcMillis HalfYear = 183 * MillisPerDay;

std::int64_t Sixths(UtcMillis millis) {
    return millis * 6;
}

} // namespace

SegmentScan::Timed SegmentScan::TimeOf(std::int64_t record, const RecordView& view) const {
    const int day = view.DayOfYear();
    const std::uint32_t millis = view.MillisecondsOfDay();
    Timed frame{record, 0, 0, view.MinorFrame()};
    if (lastGood_) {
        // The year of the run so far, or the one beside it when that is nearer: a day of
        // year that falls back to 1 is New Year inside the segment.
        frame.year = lastGood_->year;
        frame.time = FrameTime(frame.year, day, millis);
        for (const int year : {lastGood_->year + 1, lastGood_->year - 1}) {
            if (std::llabs(frame.time - lastGood_->time) <= HalfYear)
                break;
            const UtcMillis other = FrameTime(year, day, millis);
            if (std::llabs(other - lastGood_->time) < std::llabs(frame.time - lastGood_->time)) {
                frame.year = year;
                frame.time = other;
            }
        }
    } else {
        frame.year = year_ ? *year_ : ChooseYear(fileModified_, day, millis);
        frame.time = FrameTime(frame.year, day, millis);
    }
    return frame;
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
    Judge(TimeOf(index, view));
}

namespace {

// True when `later` lies where `earlier` predicts it, give or take about a second.
template <class T> bool Follows(const T& earlier, const T& later) {
    const std::int64_t predicted = Step * (later.record - earlier.record);
    return std::llabs(Sixths(later.time - earlier.time) - predicted) <= TimeTolerance;
}

} // namespace

void SegmentScan::Judge(const Timed& frame) {
    if (lastGood_ && Follows(*lastGood_, frame)) {
        for (const Timed& held : held_)
            Reject(held);
        held_.clear();
        Accept(frame);
        return;
    }
    // A held frame that this one follows starts a run of its own: the time jumped there.
    for (std::size_t i = 0; i < held_.size(); ++i) {
        if (!Follows(held_[i], frame))
            continue;
        for (std::size_t j = 0; j < held_.size(); ++j) {
            if (j == i)
                Accept(held_[j]);
            else
                Reject(held_[j]);
        }
        held_.clear();
        Accept(frame);
        return;
    }
    held_.push_back(frame);
    if (held_.size() > MaxHeld) {
        Reject(held_.front());
        held_.erase(held_.begin());
    }
}

void SegmentScan::Accept(const Timed& frame) {
    if (!lastGood_) {
        report_.firstTime = frame.time;
    } else {
        const Timed& last = *lastGood_;
        const std::int64_t step = Sixths(frame.time - last.time);
        const std::int64_t expected = Step * (frame.record - last.record);
        if (step < -HalfStep)
            ++report_.backwardJumps;
        else if (step <= HalfStep)
            ++report_.duplicatedFrames;
        else if (step - expected > HalfStep)
            report_.gaps.push_back({last.record, static_cast<double>(step - expected) / 6000.0});
        // The minor frame number moves on by one for every frame period gone by.
        if (last.minorFrame >= 1 && last.minorFrame <= 3 && frame.minorFrame >= 1 &&
            frame.minorFrame <= 3) {
            const std::int64_t periods = (step >= 0 ? step + HalfStep : step - HalfStep) / Step;
            const std::int64_t expectedMinor = ((last.minorFrame - 1 + periods) % 3 + 3) % 3 + 1;
            if (frame.minorFrame != expectedMinor)
                ++report_.cycleBreaks;
        }
    }
    report_.lastTime = frame.time;
    lastGood_ = frame;
}

void SegmentScan::Reject(const Timed& frame) {
    ++report_.badTimeCodes;
    report_.badRecords.Add(frame.record);
}

SegmentReport SegmentScan::Finish(std::string path, std::int64_t size) {
    // Frames still held were confirmed by nothing after them. Without a good frame at all,
    // the first of them is the best there is and the others are judged against it.
    if (!lastGood_ && !held_.empty()) {
        Accept(held_.front());
        held_.erase(held_.begin());
    }
    for (const Timed& held : held_) {
        if (Follows(*lastGood_, held))
            Accept(held);
        else
            Reject(held);
    }
    held_.clear();

    SegmentReport report = std::move(report_);
    report_ = {};
    report.path = std::move(path);
    report.size = size;
    report.records = records_;
    report.trailingBytes = size - records_ * static_cast<std::int64_t>(RecordBytes);
    if (report.framesInSync > 0) {
        const auto most = std::max_element(addresses_.begin(), addresses_.end());
        report.spacecraft = static_cast<int>(most - addresses_.begin());
    }
    return report;
}

} // namespace tavrel::frames
