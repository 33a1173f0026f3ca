// The settle rules of a watched folder, as scripts of what happened when and what the
// scheduler must say then. Times are seconds; the settle time is 10 s, files with no
// placed frames are read again every second, passes break after 60 s.
#include "frames/PassScheduler.h"

#include <gtest/gtest.h>

namespace tavrel::frames {
namespace {

using Moment = PassScheduler::Moment;
using Names = std::vector<std::string>;

constexpr UtcMillis Base = 1'796'997'731'250; // 2026-12-11 14:02:11.250

// Times are seconds from Moment's epoch, so the script's negative times fall before that epoch.
Moment At(double seconds) {
    return Moment{} +
           std::chrono::duration_cast<Moment::duration>(std::chrono::duration<double>(seconds));
}

// What reading a file found.
struct Frames {
    // Timed gives placed frames with spacecraft and times, Untimed records with no frame in sync,
    // and Unreadable no report at all.
    enum class Kind { Timed, Untimed, Unreadable } kind = Kind::Timed;
    int spacecraft = 15;
    double from = 0; // seconds after Base
    double to = 0;
};
Frames Timed(int spacecraft, double from, double to) {
    return {Frames::Kind::Timed, spacecraft, from, to};
}
const Frames Untimed{Frames::Kind::Untimed};
const Frames Unreadable{Frames::Kind::Unreadable};

std::optional<SegmentReport> ReportOf(const std::string& name, const Frames& frames) {
    // An unreadable file is reported as nullopt instead of an empty report.
    if (frames.kind == Frames::Kind::Unreadable)
        return std::nullopt;
    SegmentReport report;
    report.path = name;
    report.records = 2;
    report.size = 2 * 13864;
    // Only timed frames get framesInSync, spacecraft and times; an untimed report keeps them at
    // their defaults.
    if (frames.kind == Frames::Kind::Timed) {
        report.framesInSync = 2;
        report.spacecraft = frames.spacecraft;
        report.firstTime = Base + static_cast<UtcMillis>(frames.from * 1000);
        report.lastTime = Base + static_cast<UtcMillis>(frames.to * 1000);
    }
    return report;
}

// The first three actions feed the scheduler; the Expect actions ask it and compare.
enum class Do { Change, Remove, Read, ExpectSettled, ExpectToRead, ExpectWake, ExpectSegments };
struct Step {
    Do what;
    double at;
    std::string name{};
    Frames frames{};
    // ExpectSettled holds one name list per pass; ExpectToRead and ExpectSegments use only the
    // first list.
    std::vector<Names> expected{}; // ExpectSettled: each pass; ExpectToRead/Segments: one list
    std::optional<double> wake{};
};
Step Change(double at, std::string name) {
    return {Do::Change, at, std::move(name)};
}
Step Remove(double at, std::string name) {
    return {Do::Remove, at, std::move(name)};
}
Step Read(double at, std::string name, Frames frames) {
    return {Do::Read, at, std::move(name), frames};
}
// Written and read at once, as a recorder's finished segment is first seen.
std::vector<Step> Arrive(double at, const std::string& name, Frames frames) {
    return {Change(at, name), Read(at, name, frames)};
}
Step Settled(double at, std::vector<Names> passes) {
    return {Do::ExpectSettled, at, {}, {}, std::move(passes)};
}
Step ToRead(double at, Names names) {
    return {Do::ExpectToRead, at, {}, {}, {std::move(names)}};
}
Step Wake(double at, std::optional<double> wake) {
    return {Do::ExpectWake, at, {}, {}, {}, wake};
}
Step Segments(double at, Names names) {
    return {Do::ExpectSegments, at, {}, {}, {std::move(names)}};
}

struct Script {
    const char* name;
    // Groups only make the scripts easier to read; Play runs all steps in order on one scheduler.
    std::vector<std::vector<Step>> steps; // groups of steps, in order
};

void Play(const Script& script) {
    SCOPED_TRACE(script.name);
    // The settle time is 10 s, files with unplaced frames are read again after 1 s, and passes
    // break after 60 s.
    PassScheduler scheduler({std::chrono::seconds(10), std::chrono::seconds(1), 60});
    for (const auto& group : script.steps) {
        for (const Step& step : group) {
            SCOPED_TRACE(::testing::Message() << "at " << step.at << " s, " << step.name);
            switch (step.what) {
            case Do::Change:
                scheduler.Changed(step.name, At(step.at));
                break;
            case Do::Remove:
                scheduler.Removed(step.name, At(step.at));
                break;
            case Do::Read:
                // The report is built from the step's frames, so a step's name becomes the report
                // path compared later.
                scheduler.Reported(step.name, ReportOf(step.name, step.frames), At(step.at));
                break;
            case Do::ExpectSettled: {
                std::vector<Names> passes;
                // Passes are reduced to the paths of their segments, in the order the scheduler
                // gives them.
                for (const Pass& pass : scheduler.Settled(At(step.at))) {
                    Names names;
                    for (const auto& segment : pass.segments)
                        names.push_back(segment.path);
                    passes.push_back(names);
                }
                EXPECT_EQ(passes, step.expected);
                break;
            }
            case Do::ExpectToRead:
                EXPECT_EQ(scheduler.ToRead(At(step.at)), step.expected.front());
                break;
            case Do::ExpectWake: {
                const auto wake = scheduler.NextWake(At(step.at));
                // Both absent or both present and equal; NextWake must not report a wake when
                // nothing waits.
                EXPECT_EQ(wake.has_value(), step.wake.has_value());
                if (wake && step.wake) {
                    EXPECT_EQ(*wake, At(*step.wake));
                }
                break;
            }
            case Do::ExpectSegments:
                EXPECT_EQ(scheduler.SettledSegments(At(step.at)), step.expected.front());
                break;
            }
        }
    }
}

// A clean pass of two segments, a then b, written by time 0.
std::vector<Step> PassAB(double at = 0) {
    // Segment b starts 0.2 s after a ends, so both fall in one pass of spacecraft 15.
    auto steps = Arrive(at, "a", Timed(15, 0, 10));
    const auto b = Arrive(at, "b", Timed(15, 10.2, 20));
    steps.insert(steps.end(), b.begin(), b.end());
    return steps;
}

TEST(PassScheduler, SettlesFromTheLastChangeSeen) {
    const std::vector<Script> scripts{
        {"settled the settle time after the last change, once",
         {PassAB(), {Settled(9.9, {}), Settled(10, {{"a", "b"}}), Settled(11, {})}}},
        {"a write to a segment holds its pass; it is read again once quiet",
         {PassAB(),
          {Change(5, "b"), Settled(10, {}), ToRead(14.9, {}), ToRead(15, {"b"}), Settled(15, {})},
          {Read(15, "b", Timed(15, 10.2, 30)), Settled(15, {{"a", "b"}})}}},
        {"a segment that grows a little at a time holds its pass until it stops",
         {Arrive(0, "a", Timed(15, 0, 10)),
          Arrive(1, "b", Timed(15, 10.2, 11)),
          {Change(4, "b"), Change(8, "b"), Change(12, "b"), Settled(21.9, {}), ToRead(22, {"b"})},
          {Read(22, "b", Timed(15, 10.2, 30)), Settled(22, {{"a", "b"}})}}},
        {"files found old at the start are read and settled at once",
         {{Change(-300, "a"), Change(-290, "b"), ToRead(0, {"a", "b"}), Settled(0, {})},
          {Read(0, "a", Timed(15, 0, 10)), Read(0, "b", Timed(15, 10.2, 20)),
           Settled(0, {{"a", "b"}})}}},
        {"a file found younger than the settle time waits out the rest of it",
         {{Change(-300, "a"), Change(-4, "b"), Read(0, "a", Timed(15, 0, 10)),
           Read(0, "b", Timed(15, 10.2, 20)), Settled(5.9, {}), Settled(6, {{"a", "b"}})}}},
    };
    for (const auto& script : scripts)
        Play(script);
}

TEST(PassScheduler, WhatMayYetBelongToAPassHoldsIt) {
    const std::vector<Script> scripts{
        {"a new file too short to tell holds every pass, of any spacecraft",
         {PassAB(),
          Arrive(0, "c", Timed(13, 500, 520)),
          {Change(8, "x"), ToRead(8, {"x"})},
          {Read(8, "x", Untimed), Change(8.5, "x"), ToRead(8.9, {}), ToRead(9, {"x"})},
          {Read(9, "x", Untimed), ToRead(18, {}), Settled(18.4, {}),
           Settled(18.5, {{"a", "b"}, {"c"}})}}},
        {"a file still written is read until its frames place it; then it holds only its pass",
         {PassAB(),
          Arrive(0, "c", Timed(13, 500, 520)),
          {Change(7, "x"), Read(7, "x", Untimed), Change(8, "x"), ToRead(8, {"x"})},
          {Read(8, "x", Timed(13, 520.2, 521)), Change(9, "x"), ToRead(9, {}),
           Settled(10, {{"a", "b"}}), Settled(18.9, {}), ToRead(19, {"x"})},
          {Read(19, "x", Timed(13, 520.2, 540)), Settled(19, {{"c", "x"}})}}},
        {"a segment of another spacecraft written at the same time holds only its own pass",
         {PassAB(),
          Arrive(0, "c", Timed(13, 5, 15)),
          {Change(9, "c"), Settled(10, {{"a", "b"}}), Settled(18.9, {}), ToRead(19, {"c"})}}},
        {"a file placed after the break between passes does not hold the pass before",
         {PassAB(),
          {Change(5, "later"), Read(5, "later", Timed(15, 100, 101)), Change(6, "later"),
           Settled(10, {{"a", "b"}})}}},
        {"a removed segment holds the pass it was in; the rest is a new pass",
         {PassAB(),
          Arrive(0, "c", Timed(15, 20.2, 30)),
          {Settled(10, {{"a", "b", "c"}}), Remove(12, "c"), Settled(21.9, {}),
           Settled(22, {{"a", "b"}})}}},
        {"a pass removed whole within the settle time is not joined in part",
         {PassAB(),
          Arrive(0, "c", Timed(15, 20.2, 30)),
          {Settled(10, {{"a", "b", "c"}}), Remove(12, "a"), Remove(12.5, "b"), Remove(13, "c"),
           Settled(30, {})}}},
        {"an unreadable file holds every pass only while it changes",
         {PassAB(),
          {Change(5, "x"), Read(5, "x", Unreadable), Settled(14.9, {}), ToRead(14.9, {}),
           Settled(15, {{"a", "b"}})}}},
        {"a file that is not HRPT holds nothing once quiet",
         {PassAB(), Arrive(2, "noise", Untimed), {Settled(11.9, {}), Settled(12, {{"a", "b"}})}}},
    };
    for (const auto& script : scripts)
        Play(script);
}

TEST(PassScheduler, HandsAPassOutAgainOnlyWhenItsFilesChange) {
    const std::vector<Script> scripts{
        {"a change to a segment of a pass handed out hands it out again once settled",
         {PassAB(),
          {Settled(10, {{"a", "b"}}), Settled(100, {}), Change(100, "a"), ToRead(110, {"a"})},
          {Read(110, "a", Timed(15, 0, 10)), Settled(110, {{"a", "b"}})}}},
        {"a change elsewhere does not",
         {PassAB(),
          Arrive(0, "c", Timed(13, 500, 520)),
          {Settled(10, {{"a", "b"}, {"c"}}), Change(20, "c"), ToRead(30, {"c"})},
          {Read(30, "c", Timed(13, 500, 520)), Settled(30, {{"c"}})}}},
        {"a segment that arrives late makes a pass of its own files",
         {PassAB(),
          {Settled(10, {{"a", "b"}})},
          Arrive(50, "c", Timed(15, 20.2, 30)),
          {Settled(59.9, {}), Settled(60, {{"a", "b", "c"}})}}},
        {"a file moved away and back is the pass's again",
         {PassAB(),
          {Settled(10, {{"a", "b"}}), Remove(20, "b"), Change(21, "b"), ToRead(21, {"b"})},
          {Read(21, "b", Timed(15, 10.2, 20)), Settled(30.9, {}), Settled(31, {{"a", "b"}})}}},
    };
    for (const auto& script : scripts)
        Play(script);
}

TEST(PassScheduler, WakesOnlyWhileSomethingWaits) {
    const std::vector<Script> scripts{
        {"nothing known: no wake", {{Wake(0, std::nullopt)}}},
        {"a pass waiting: at the end of its settle time; settled: none",
         {PassAB(-100),
          {Change(3, "b"), Wake(4, 13), Wake(12.9, 13), Wake(13, 13)},
          {Read(13, "b", Timed(15, 10.2, 20)), Settled(13, {{"a", "b"}}), Wake(13, std::nullopt),
           Wake(1000, std::nullopt)}}},
        {"a file to read: now",
         {{Change(-100, "a"), Wake(0, 0)},
          {Read(0, "a", Timed(15, 0, 10)), Wake(0, std::nullopt)}}},
        {"a file still written whose frames are not placed: at its next reading",
         {{Change(0, "x"), Wake(0, 0)},
          {Read(0, "x", Untimed), Change(0.2, "x"), Wake(0.5, 1)},
          {Read(1, "x", Timed(15, 0, 1)), Change(1.5, "x"), Wake(1.5, 11.5)}}},
        {"a removal: at the end of its settle time",
         {PassAB(),
          {Settled(10, {{"a", "b"}}), Remove(20, "b"), Wake(20, 30), Settled(30, {{"a"}}),
           Wake(30, std::nullopt)}}},
    };
    for (const auto& script : scripts)
        Play(script);
}

TEST(PassScheduler, HandsOutEachSettledHrptSegmentOnce) {
    // a settles at 10 and b, written at 5, waits to be read at 15; the noise file is never handed
    // out, and each segment is given once only.
    Play({"segments",
          {PassAB(),
           Arrive(0, "noise", Untimed),
           {Change(5, "b"), Segments(9.9, {}), Segments(10, {"a"}), Segments(11, {}),
            ToRead(15, {"b"})},
           {Read(15, "b", Timed(15, 10.2, 20)), Segments(15, {"b"}), Segments(20, {})}}});
}

} // namespace
} // namespace tavrel::frames
