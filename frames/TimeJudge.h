#pragma once

#include "frames/FrameTime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace tavrel::frames {

// Times of frames are compared in sixths of a millisecond, so that the 1/6 s step between
// frames is a whole number.
inline constexpr std::int64_t FrameStep = 1000;
inline constexpr std::int64_t HalfFrameStep = FrameStep / 2;

constexpr std::int64_t Sixths(UtcMillis millis) {
    return millis * 6;
}

// Judges the time codes of one segment's frames in file order. A frame whose time lies where
// the last good frame predicts it (one step per record, give or take `tolerance`) is good. One
// that does not is held until a following frame tells whether the run jumped there (a gap, or
// a step back: the held frame is good) or its code was corrupted (it is bad). `Frame` has
// `record` (its index in the file) and `time`.
template <class Frame> class TimeJudge final {
public:
    // `tolerance` in sixths of a millisecond.
    explicit TimeJudge(std::int64_t tolerance) : tolerance_(tolerance) {}

    // True when `later` lies where `earlier` predicts it.
    bool Follows(const Frame& earlier, const Frame& later) const {
        const std::int64_t predicted = FrameStep * (later.record - earlier.record);
        return std::llabs(Sixths(later.time - earlier.time) - predicted) <= tolerance_;
    }

    const std::optional<Frame>& LastGood() const { return lastGood_; }

    // Judges `frame`. Every frame decided calls `good(frame, previous)`, with the good frame
    // before it (nullptr for the first), or `bad(frame)`; a good frame is decided only after
    // the good frames before it.
    template <class Good, class Bad> void Add(const Frame& frame, Good&& good, Bad&& bad) {
        if (lastGood_ && Follows(*lastGood_, frame)) {
            for (const Frame& held : held_)
                bad(held);
            held_.clear();
            Accept(frame, good);
            return;
        }
        // A held frame that this one follows starts a run of its own: the time jumped there.
        for (std::size_t i = 0; i < held_.size(); ++i) {
            if (!Follows(held_[i], frame))
                continue;
            for (std::size_t j = 0; j < held_.size(); ++j) {
                if (j == i)
                    Accept(held_[j], good);
                else
                    bad(held_[j]);
            }
            held_.clear();
            Accept(frame, good);
            return;
        }
        held_.push_back(frame);
        if (held_.size() > MaxHeld) {
            bad(held_.front());
            held_.erase(held_.begin());
        }
    }

    // Decides the frames still held: nothing after them confirmed them. Without a good frame
    // at all, the first of them is the best there is and the others are judged against it.
    template <class Good, class Bad> void Finish(Good&& good, Bad&& bad) {
        if (!lastGood_ && !held_.empty()) {
            Accept(held_.front(), good);
            held_.erase(held_.begin());
        }
        for (const Frame& held : held_) {
            if (Follows(*lastGood_, held))
                Accept(held, good);
            else
                bad(held);
        }
        held_.clear();
    }

private:
    static constexpr std::size_t MaxHeld = 8;

    template <class Good> void Accept(const Frame& frame, Good& good) {
        good(frame, lastGood_ ? &*lastGood_ : nullptr);
        lastGood_ = frame;
    }

    std::int64_t tolerance_;
    std::optional<Frame> lastGood_;
    std::vector<Frame> held_;
};

} // namespace tavrel::frames
