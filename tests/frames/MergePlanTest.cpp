// What a merge plan keeps and leaves out, checked on generated segments in memory: the plan
// is copied over the inputs here and compared byte for byte with the pass it should give.
#include "frames/MergePlan.h"
#include "runtime/InOutError.h"
#include "tests/frames/FramesFixture.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ostream>

namespace tavrel::frames {

// Lets gtest print per-input counts in field order when EXPECT_EQ on plan.inputs fails.
void PrintTo(const MergeInputCount& c, std::ostream* os) {
    *os << "{records " << c.records << ", kept " << c.kept << ", duplicates " << c.duplicates
        << ", out of sync " << c.outOfSync << ", unplaced " << c.unplaced << ", other spacecraft "
        << c.otherSpacecraft << ", trailing " << c.trailingBytes << "}";
}

// Any kind other than NoFrameInSync is printed as "no placed frame".
void PrintTo(const MergeProblem& p, std::ostream* os) {
    *os << (p.kind == MergeProblemKind::NoFrameInSync ? "no frame in sync" : "no placed frame")
        << " (input " << p.input << ")";
}

namespace {

using testing::Record;
using testing::Start;

// One input as the planner sees it: raw bytes, the file's modification time and an optional year
// given for it.
struct Input {
    std::vector<std::uint8_t> bytes;
    UtcMillis modified = 0;
    std::optional<int> year;
};

// Frames `first` to `first + count - 1` of the pass that starts at `start`.
test::SegmentSpec Pass(int first, int count, UtcMillis start = Start) {
    // Frames are numbered from the start of the pass, so Pass(20, 30) covers frames 20 to 49 and
    // overlaps Pass(0, 30) on frames 20 to 29.
    test::SegmentSpec spec = testing::Spec(count, start);
    spec.firstFrame = first;
    return spec;
}

// A recorder's file: written a second after its last frame.
Input Segment(const test::SegmentSpec& spec) {
    // The modification time is the time of the frame after the last one, plus 1000 ms.
    return {test::MakeSegment(spec),
            test::PassFrameTime(spec.start, spec.firstFrame + spec.frames) + 1000, std::nullopt};
}

Input Noise(int records) {
    // Noise is dated at the pass start; its counts in the cases show that none of its records is
    // in sync.
    return {test::MakeNoise(records), Start, std::nullopt};
}

// The bytes a spec's segment should have, used as the expected merged output.
std::vector<std::uint8_t> Bytes(const test::SegmentSpec& spec) {
    return test::MakeSegment(spec);
}

// Takes a by value and appends b, giving two segments back to back without touching the caller's
// vectors.
std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds only whole records: in a 2.5-record input the loop stops after two, while EndInput gets
// the full byte size, so the planner can count the half record as trailing bytes.
MergePlan Plan(const std::vector<Input>& inputs) {
    MergePlanner planner;
    for (const Input& input : inputs) {
        planner.BeginInput(input.modified, input.year);
        for (std::size_t at = 0; at + RecordBytes <= input.bytes.size(); at += RecordBytes)
            planner.Add(std::span(input.bytes).subspan(at).first<RecordBytes>());
        planner.EndInput(static_cast<std::int64_t>(input.bytes.size()));
    }
    return planner.Finish();
}

// The merged file the plan describes.
std::vector<std::uint8_t> Copy(const MergePlan& plan, const std::vector<Input>& inputs) {
    std::vector<std::uint8_t> out;
    for (const MergeRun& run : plan.runs) {
        const auto& bytes = inputs.at(run.input).bytes;
        const auto from = static_cast<std::size_t>(run.firstRecord) * RecordBytes;
        const auto size = static_cast<std::size_t>(run.records) * RecordBytes;
        // A run past the end of its input fails here, and the copy stops so the later byte
        // comparison fails too, not an out-of-range read.
        EXPECT_LE(from + size, bytes.size()) << "a run beyond its input";
        if (from + size > bytes.size())
            return out;
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                   bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
    }
    return out;
}

// What holds for every plan, whatever its inputs.
void ExpectConsistent(const MergePlan& plan) {
    std::int64_t kept = 0;
    for (const MergeInputCount& c : plan.inputs) {
        // Each record of an input falls in exactly one category, so the five counts add up to the
        // records read.
        EXPECT_EQ(c.kept + c.duplicates + c.outOfSync + c.unplaced + c.otherSpacecraft, c.records);
        kept += c.kept;
    }
    EXPECT_EQ(kept, plan.records);
    EXPECT_EQ(static_cast<std::int64_t>(plan.recordSlots.size()), plan.records);
    // adjacent_find with greater_equal finds the first pair that does not strictly rise, so any
    // repeated or backward slot fails.
    EXPECT_TRUE(std::adjacent_find(plan.recordSlots.begin(), plan.recordSlots.end(),
                                   std::greater_equal<>()) == plan.recordSlots.end())
        << "slots rise";
    std::int64_t runRecords = 0;
    for (std::size_t i = 0; i < plan.runs.size(); ++i) {
        EXPECT_GT(plan.runs[i].records, 0);
        runRecords += plan.runs[i].records;
        // Two runs from one input where the second starts right after the first ends should have
        // been one run.
        if (i > 0 && plan.runs[i].input == plan.runs[i - 1].input) {
            EXPECT_NE(plan.runs[i].firstRecord,
                      plan.runs[i - 1].firstRecord + plan.runs[i - 1].records)
                << "runs that follow on are one run";
        }
    }
    EXPECT_EQ(runRecords, plan.records);
    // A time is set only when at least one record is kept, and the first kept record sits in slot
    // 0.
    EXPECT_EQ(plan.firstTime.has_value(), plan.records > 0);
    if (plan.records > 0) {
        EXPECT_EQ(plan.recordSlots.front(), 0);
    }
}

using Counts = MergeInputCount;

// One table row: the inputs in the order named, the merged bytes expected and the counts per
// input; gaps, spacecraft and problems default to one clean pass of spacecraft 15.
struct MergeCase {
    const char* name;
    std::vector<Input> inputs;
    std::vector<std::uint8_t> expected;
    std::vector<Counts> counts;
    // (after output record, frames missing)
    std::vector<std::pair<std::int64_t, double>> gaps = {};
    std::optional<int> spacecraft = 15;
    std::vector<MergeProblem> problems = {};
};

// records, kept, duplicates, out of sync, unplaced, other spacecraft, trailing bytes
Counts C(std::int64_t records, std::int64_t kept, std::int64_t duplicates = 0,
         std::int64_t outOfSync = 0, std::int64_t unplaced = 0, std::int64_t other = 0,
         std::int64_t trailing = 0) {
    // Only records and kept are required; for example C(30, 20, 10) is 30 records, 20 kept and 10
    // duplicates, and the other categories are zero.
    return {records, kept, duplicates, outOfSync, unplaced, other, trailing};
}

// Copies the spec, lets the lambda damage it, and returns the copy, so one base spec can serve
// several variants.
test::SegmentSpec With(test::SegmentSpec spec, const std::function<void(test::SegmentSpec&)>& f) {
    f(spec);
    return spec;
}

std::vector<MergeCase> Cases() {
    // A torn segment keeps this many bytes of its last record; the torn-records case shows
    // tornBytes = Torn leaving 1000 trailing bytes, and tornBytes = 500 leaving Record - 500.
    constexpr int Torn = static_cast<int>(RecordBytes) - 1000;
    // 2026-12-31 23:59:55 UTC: a pass across New Year.
    const UtcMillis newYear = FrameTime(2026, 365, 86'395'000);
    Input stale = Segment(Pass(0, 30));
    // 400 days after the pass, so the file's own date points into the following year.
    stale.modified = Start + 400 * MillisPerDay; // the file was copied a year later
    Input staleWithYear = stale;
    staleWithYear.year = 2026;

    return {
        {"a single clean input is copied whole",
         {Segment(Pass(0, 30))},
         Bytes(Pass(0, 30)),
         {C(30, 30)}},
        {"overlapping segments give the overlap once",
         {Segment(Pass(0, 30)), Segment(Pass(20, 30))},
         Bytes(Pass(0, 50)),
         {C(30, 30), C(30, 20, 10)}},
        {"segments named out of order: time order, equal copies from the one named first",
         {Segment(Pass(20, 30)), Segment(Pass(0, 30))},
         Bytes(Pass(0, 50)),
         {C(30, 30), C(30, 20, 10)}},
        {"a recorder that restarted twice",
         {Segment(Pass(0, 30)), Segment(Pass(25, 30)), Segment(Pass(50, 30))},
         Bytes(Pass(0, 80)),
         {C(30, 30), C(30, 25, 5), C(30, 25, 5)}},
        {"two recordings damaged on different records give the clean pass",
         {Segment(With(Pass(0, 40),
                       [](auto& s) {
                           // Record 6 has so many wrong sync bits that it is out of sync; record 5
                           // has 2 and loses to the clean copy in the other input, hence C(40, 38,
                           // 1, 1); the second input gives back records 5 and 6 only, hence C(40,
                           // 2, 37, 1).
                           s.syncErrors = {{5, 2}, {6, 20}};
                           s.earthNoise = {{5, 50}};
                       })),
          Segment(With(Pass(0, 40),
                       [](auto& s) {
                           s.syncErrors = {{20, 1}, {21, 30}};
                           s.earthNoise = {{20, 40}};
                       }))},
         Bytes(Pass(0, 40)),
         {C(40, 38, 1, 1), C(40, 2, 37, 1)}},
        {"the copy with fewer wrong sync bits, though named second",
         {Segment(With(Pass(0, 10),
                       [](auto& s) {
                           s.syncErrors = {{3, 2}};
                       })),
          Segment(With(Pass(0, 10),
                       [](auto& s) {
                           // The second copy of record 3 has one wrong sync bit against two, so it
                           // is kept as written, errors included, even though the first input was
                           // named first.
                           s.syncErrors = {{3, 1}};
                       }))},
         Bytes(With(Pass(0, 10),
                    [](auto& s) {
                        s.syncErrors = {{3, 1}};
                    })),
         {C(10, 9, 1), C(10, 1, 9)}},
        {"frames one recording lost come from the other",
         {Segment(With(Pass(0, 30),
                       [](auto& s) {
                           // This input keeps 30 records, so the ten frames it lost are in the
                           // second input's range; those ten are the second input's kept count,
                           // its records 25 to 39 are out of sync, and the other 15 are
                           // duplicates.
                           s.dropped = {{9, 10}};
                       })),
          Segment(With(Pass(0, 40),
                       [](auto& s) {
                           for (int r = 25; r < 40; ++r)
                               s.syncErrors.push_back({r, 12});
                       }))},
         Bytes(Pass(0, 40)),
         {C(30, 30), C(40, 10, 15, 15)}},
        {"broken time codes keep their place, first and last frame too",
         {Segment(With(Pass(0, 30),
                       [](auto& s) {
                           // Records 0 and 29 are the ends of the segment, so they have neighbours
                           // on one side only.
                           s.badTimeCodes = {0, 12, 13, 29};
                       }))},
         Bytes(With(Pass(0, 30),
                    [](auto& s) {
                        s.badTimeCodes = {0, 12, 13, 29};
                    })),
         {C(30, 30)}},
        {"codes a little off their step keep their place",
         {Segment(With(Pass(0, 30),
                       [](auto& s) {
                           // Offsets from each frame's own time code; the output equals the input,
                           // so these frames keep their place.
                           s.shiftedTimeCodes = {{12, 300}, {20, -120}};
                       }))},
         Bytes(With(Pass(0, 30),
                    [](auto& s) {
                        s.shiftedTimeCodes = {{12, 300}, {20, -120}};
                    })),
         {C(30, 30)}},
        {"a copy placed by its own time code beats one placed by its neighbours",
         {Segment(With(Pass(0, 20),
                       [](auto& s) {
                           // The first input must place frame 7 from neighbours and has frame 12
                           // shifted; the second has both with clean codes but wrong sync bits,
                           // and those copies win, hence C(20, 18, 2) and C(20, 2, 18).
                           s.badTimeCodes = {7};
                           s.shiftedTimeCodes = {{12, 300}};
                       })),
          Segment(With(Pass(0, 20),
                       [](auto& s) {
                           s.syncErrors = {{7, 2}, {12, 3}};
                       }))},
         Bytes(With(Pass(0, 20),
                    [](auto& s) {
                        s.syncErrors = {{7, 2}, {12, 3}};
                    })),
         {C(20, 18, 2), C(20, 2, 18)}},
        {"a broken time code beside a gap cannot be placed",
         {Segment(With(Pass(0, 30),
                       [](auto& s) {
                           // The broken code is on the record just after the dropped frames, so it
                           // cannot be placed: 30 records go in, 29 come out, one is counted
                           // unplaced and the gap grows from 12 frames to 13.
                           s.dropped = {{10, 12}};
                           s.badTimeCodes = {11};
                       }))},
         Bytes(With(Pass(0, 29),
                    [](auto& s) {
                        s.dropped = {{10, 13}};
                    })),
         {C(30, 29, 0, 0, 1)},
         {{10, 13}}},
        {"frames lost inside a segment stay a gap",
         {Segment(With(Pass(0, 30),
                       [](auto& s) {
                           // The input keeps its 30 records while the gap stays in the plan.
                           s.dropped = {{10, 12}};
                       }))},
         Bytes(With(Pass(0, 30),
                    [](auto& s) {
                        s.dropped = {{10, 12}};
                    })),
         {C(30, 30)},
         {{10, 12}}},
        {"frames lost between segments stay a gap",
         {Segment(Pass(0, 20)), Segment(Pass(32, 20))},
         Concat(Bytes(Pass(0, 20)), Bytes(Pass(32, 20))),
         {C(20, 20), C(20, 20)},
         {{19, 12}}},
        {"a frame the recorder wrote twice is kept once",
         {Segment(With(Pass(0, 30), [](auto& s) { s.repeated = {7}; }))},
         Bytes(Pass(0, 30)),
         {C(31, 30, 1)}},
        {"another satellite's segment is left out",
         {Segment(Pass(0, 30)), Segment(With(Pass(0, 30), [](auto& s) { s.spacecraft = 13; })),
          Segment(Pass(20, 30))},
         Bytes(Pass(0, 50)),
         {C(30, 30), C(30, 0, 0, 0, 0, 30), C(30, 20, 10)},
         {},
         15,
         {{MergeProblemKind::NoPlacedFrame, 1}}},
        {"torn last records are left out and counted",
         {Segment(With(Pass(0, 30), [](auto& s) { s.tornBytes = Torn; })),
          Segment(With(Pass(29, 10), [](auto& s) { s.tornBytes = 500; }))},
         Bytes(Pass(0, 38)),
         {C(29, 29, 0, 0, 0, 0, 1000), C(9, 9, 0, 0, 0, 0, Record - 500)}},
        {"no input holds a frame in sync",
         {Noise(5), Noise(3)},
         {},
         {C(5, 0, 0, 5), C(3, 0, 0, 3)},
         {},
         std::nullopt,
         {{MergeProblemKind::NoFrameInSync, 0}}},
        {"a file that is not HRPT, and an empty one, among the segments",
         {Segment(Pass(0, 20)), Noise(4), Input{{}, Start, std::nullopt}},
         Bytes(Pass(0, 20)),
         {C(20, 20), C(4, 0, 0, 4), C(0, 0)},
         {},
         15,
         {{MergeProblemKind::NoPlacedFrame, 1}, {MergeProblemKind::NoPlacedFrame, 2}}},
        {"a pass across New Year, named backwards",
         {Segment(Pass(40, 40, newYear)), Segment(Pass(0, 60, newYear))},
         Bytes(Pass(0, 80, newYear)),
         {C(40, 40), C(60, 40, 20)}},
        {"the year given for an input with a stale file date",
         {staleWithYear, Segment(Pass(20, 30))},
         Bytes(Pass(0, 50)),
         {C(30, 30), C(30, 20, 10)}},
        {"without it, the stale file is placed a year later",
         {stale, Segment(Pass(20, 30))},
         Concat(Bytes(Pass(20, 30)), Bytes(Pass(0, 30))),
         {C(30, 30), C(30, 30)},
         {{29, 365 * 6 * 86'400 - 50}}},
    };
}

// Runs every table row; the test takes six frames to a second, so a gap given in frames is
// compared with its seconds divided by 6.
TEST(MergePlanTest, KeepsOneFramePerSlotAndCountsTheRest) {
    for (const MergeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const MergePlan plan = Plan(c.inputs);
        ExpectConsistent(plan);
        const std::vector<std::uint8_t> merged = Copy(plan, c.inputs);
        // Comparing record counts first gives a readable failure before the whole-byte comparison
        // below.
        EXPECT_EQ(merged.size() / RecordBytes, c.expected.size() / RecordBytes);
        EXPECT_TRUE(merged == c.expected) << "the merged bytes differ from the expected pass";
        EXPECT_EQ(plan.records, static_cast<std::int64_t>(c.expected.size() / RecordBytes));
        EXPECT_EQ(plan.inputs, c.counts);
        EXPECT_EQ(plan.spacecraft, c.spacecraft);
        EXPECT_EQ(plan.problems, c.problems);
        // ASSERT stops this case here so the loop below never indexes past the shorter list.
        ASSERT_EQ(plan.gaps.size(), c.gaps.size());
        for (std::size_t i = 0; i < c.gaps.size(); ++i) {
            EXPECT_EQ(plan.gaps[i].afterRecord, c.gaps[i].first);
            // Whole milliseconds in the codes: within a millisecond of the frames missing.
            EXPECT_NEAR(plan.gaps[i].seconds, c.gaps[i].second / 6, 0.001);
        }
    }
}

TEST(MergePlanTest, RunsAreStretchesOfOneInputInOutputOrder) {
    // Input 0 is clean frames 20 to 49; input 1 is frames 0 to 29 with an error at record 25, so
    // it gives only frames 0 to 19, and input 0 is then copied whole.
    const std::vector<Input> inputs{Segment(Pass(20, 30)), Segment(With(Pass(0, 30), [](auto& s) {
                                        s.syncErrors = {{25, 1}};
                                    }))};
    const MergePlan plan = Plan(inputs);
    ASSERT_EQ(plan.runs.size(), 2u);
    EXPECT_EQ(plan.runs[0].input, 1u);
    EXPECT_EQ(plan.runs[0].firstRecord, 0);
    EXPECT_EQ(plan.runs[0].records, 20);
    EXPECT_EQ(plan.runs[1].input, 0u);
    EXPECT_EQ(plan.runs[1].firstRecord, 0);
    EXPECT_EQ(plan.runs[1].records, 30);
}

TEST(MergePlanTest, FirstAndLastTimeOfTheKeptFrames) {
    // Named later-first, the plan still starts at the pass start, and the last kept frame is frame
    // 39 from the first input.
    const MergePlan overlap = Plan({Segment(Pass(10, 30)), Segment(Pass(0, 30))});
    EXPECT_EQ(overlap.firstTime, Start);
    EXPECT_EQ(overlap.lastTime, test::PassFrameTime(Start, 39));
    // Frames with broken codes at both ends keep the times their neighbours give them.
    const MergePlan broken = Plan({Segment(With(Pass(0, 30), [](auto& s) {
        s.badTimeCodes = {0, 29};
    }))});
    // (A neighbour's time plus whole steps: within the millisecond the codes round to.)
    ASSERT_TRUE(broken.firstTime && broken.lastTime);
    // Frames placed from neighbours may differ by the millisecond the codes are rounded to, hence
    // the tolerance of 1 ms.
    EXPECT_LE(std::llabs(*broken.firstTime - Start), 1);
    EXPECT_LE(std::llabs(*broken.lastTime - test::PassFrameTime(Start, 29)), 1);
}

// Three recordings of one pass, each damaged elsewhere: every order gives the same pass.
TEST(MergePlanTest, AnyOrderGivesTheSamePass) {
    // Input 0 is out of sync at record 3 and off by two bits at 4, input 1 has damage at its
    // records 0 and 10, input 2 a broken code, so each frame has a good copy somewhere.
    std::vector<Input> inputs{Segment(With(Pass(0, 40),
                                           [](auto& s) {
                                               s.syncErrors = {{3, 20}, {4, 2}};
                                           })),
                              Segment(With(Pass(2, 30),
                                           [](auto& s) {
                                               s.syncErrors = {{0, 1}, {10, 3}};
                                           })),
                              Segment(With(Pass(20, 40), [](auto& s) { s.badTimeCodes = {5}; }))};
    std::vector<std::size_t> order{0, 1, 2};
    // next_permutation from a sorted order runs all six orders before returning false.
    do {
        std::vector<Input> named;
        for (const std::size_t i : order)
            named.push_back(inputs[i]);
        const MergePlan plan = Plan(named);
        ExpectConsistent(plan);
        EXPECT_TRUE(Copy(plan, named) == Bytes(Pass(0, 60))) << order[0] << order[1] << order[2];
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(MergePlanTest, FromFilesAsFromBytes) {
    test::TempDir dir;
    const test::SegmentSpec a = With(Pass(0, 30), [](auto& s) { s.tornBytes = 100; });
    const test::SegmentSpec b = Pass(20, 30);
    test::WriteSegment(dir.File("a.hpt"), a);
    test::WriteSegment(dir.File("b.hpt"), b);
    // Counting descriptors before and after checks that PlanMerge closes every file it opened.
    const long descriptors = testing::CountOpenDescriptors();
    const std::vector<MergeSource> sources{{dir.File("a.hpt"), std::nullopt},
                                           {dir.File("b.hpt"), 2026}};
    const MergePlan fromFiles = PlanMerge(sources);
    EXPECT_EQ(testing::CountOpenDescriptors(), descriptors);
    // The second file was given year 2026 but Segment(b) has no year, and the counts and slots
    // still match.
    const MergePlan fromBytes = Plan({Segment(a), Segment(b)});
    EXPECT_EQ(fromFiles.inputs, fromBytes.inputs);
    EXPECT_EQ(fromFiles.recordSlots, fromBytes.recordSlots);
    EXPECT_EQ(fromFiles.firstTime, Start);
    // The first file lost 100 bytes of its last record, so what remains of it is counted as
    // trailing.
    EXPECT_EQ(fromFiles.inputs[0].trailingBytes, Record - 100);
}

TEST(MergePlanTest, UnreadableInputThrowsAndStopsWhenAsked) {
    test::TempDir dir;
    test::WriteSegment(dir.File("a.hpt"), Pass(0, 30));
    const long descriptors = testing::CountOpenDescriptors();
    const std::vector<MergeSource> missing{{dir.File("a.hpt"), std::nullopt},
                                           {dir.File("b.hpt"), std::nullopt}};
    // The missing second input must raise EInOutError with ErrorFileNotFound; getting past
    // PlanMerge fails the test.
    try {
        PlanMerge(missing);
        ADD_FAILURE() << "no error for a missing input";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), ErrorFileNotFound);
    }
    std::stop_source stop;
    // Stop is asked for before the call, so PlanMerge must throw InspectionStopped.
    stop.request_stop();
    EXPECT_THROW(
        PlanMerge(std::vector<MergeSource>{{dir.File("a.hpt"), std::nullopt}}, stop.get_token()),
        InspectionStopped);
    // Neither the error nor the stop may leave a file open.
    EXPECT_EQ(testing::CountOpenDescriptors(), descriptors);
}

} // namespace
} // namespace tavrel::frames
