// Verdicts between neighbouring segments, the problems counted, and their wording.
#include "frames/Continuity.h"
#include "frames/ProblemText.h"
#include "tests/frames/FramesFixture.h"

#include <gtest/gtest.h>

namespace tavrel::frames {
namespace {

using testing::Inspect;
using testing::Spec;
using testing::Start;

// Frames are 1/6 s apart. Slot(n) is n sixths of a second after Start, rounded to the nearest
// millisecond by the +3. For example, Slot(1) = Start + 1003/6 = Start + 167 and Slot(12) = Start
// + 12003/6 = Start + 2000.
UtcMillis Slot(std::int64_t n) {
    return Start + (n * 1000 + 3) / 6;
}

// The paths differ only in their last part, and that part is what the expected problem texts name.
SegmentReport Named(SegmentReport report, const std::string& path) {
    report.path = path;
    return report;
}

// Twelve frames from Start: the first segment of every pair below.
SegmentReport First() {
    // Its frames sit on Slot(0) to Slot(11), so a segment starting at Slot(12) follows it with no
    // frame missing.
    return Named(Inspect(Spec(12)), "/data/a.hpt");
}

// Spacecraft 15 matches First(); any other value makes the pair come from different satellites.
SegmentReport Next(UtcMillis start, int spacecraft = 15) {
    return Named(Inspect(Spec(12, start, spacecraft)), "/data/b.hpt");
}

// Frames in sync whose time codes are all out of range.
SegmentReport WithoutTime() {
    // The same two bytes are changed in every record, so no frame keeps a usable time code. The
    // link then has a verdict but no seconds.
    std::vector<std::uint8_t> bytes = test::MakeSegment(Spec(4));
    for (std::size_t at = 0; at < bytes.size(); at += RecordBytes) {
        bytes[at + 10] = 0;
        bytes[at + 11] &= 0x7F;
    }
    return Named(InspectBytes(bytes, Start), "/data/b.hpt");
}

TEST(ContinuityTest, VerdictBetweenNeighbours) {
    struct Case {
        const char* name;
        SegmentReport next;
        Verdict verdict;
        std::optional<double> seconds;
        const char* text;
    };
    // Gaps and overlaps are measured against Slot(12), where the next frame was due. Slot(13) is
    // 167 ms late, printed as 0.2 s. Slot(0) + 1 is 1999 ms early, printed as 2.0 s. A 40 ms shift
    // is still continuous. Long gaps also get minutes or hours: 3490 s is 58 min 10 s.
    const Case cases[] = {
        {"next frame 1/6 s on", Next(Slot(12)), Verdict::Continuous, std::nullopt, nullptr},
        {"a few milliseconds of clock jitter", Next(Slot(12) + 40), Verdict::Continuous,
         std::nullopt, nullptr},
        {"42.5 s of frames lost", Next(Slot(12) + 42'500), Verdict::Gap, 42.5,
         "gap of 42.5 s between a.hpt and b.hpt"},
        {"58 minutes lost: said in minutes too", Next(Slot(12) + 3'490'000), Verdict::Gap, 3490.0,
         "gap of 3490.0 s (58 min 10 s) between a.hpt and b.hpt"},
        {"two hours lost: in hours", Next(Slot(12) + 7'384'000), Verdict::Gap, 7384.0,
         "gap of 7384.0 s (2 h 3 min) between a.hpt and b.hpt"},
        {"one frame lost", Next(Slot(13)), Verdict::Gap, 1.0 / 6,
         "gap of 0.2 s between a.hpt and b.hpt"},
        {"last frame again", Next(Slot(11)), Verdict::Overlap, 1.0 / 6,
         "overlap of 0.2 s between a.hpt and b.hpt"},
        {"two seconds again", Next(Slot(0) + 1), Verdict::Overlap, 2.0,
         "overlap of 2.0 s between a.hpt and b.hpt"},
        {"another satellite", Next(Slot(12), 13), Verdict::OtherSpacecraft, std::nullopt,
         "b.hpt is from NOAA-18, a.hpt from NOAA-19"},
        {"not HRPT", Named(InspectBytes(test::MakeNoise(3), Start), "/data/b.hpt"),
         Verdict::OtherSpacecraft, std::nullopt, "b.hpt cannot follow a.hpt: b.hpt is not HRPT"},
        {"starts before", Next(Start - 60'000), Verdict::OutOfOrder, std::nullopt,
         "b.hpt starts before a.hpt"},
        {"no time code to follow", WithoutTime(), Verdict::Gap, std::nullopt,
         "no good time code to follow from a.hpt to b.hpt"},
    };
    // Each case pairs First() with its own next segment, so there is exactly one link, from index
    // 0 to index 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SegmentReport> reports{First(), c.next};
        const Continuity continuity = CheckContinuity(reports);
        ASSERT_EQ(continuity.links.size(), 1u);
        const Link& link = continuity.links[0];
        EXPECT_EQ(link.from, 0u);
        EXPECT_EQ(link.to, 1u);
        // Verdicts are compared by name, so a failure prints readable words instead of enum
        // values.
        EXPECT_EQ(VerdictName(link.verdict), VerdictName(c.verdict));
        EXPECT_EQ(link.seconds.has_value(), c.seconds.has_value());
        if (link.seconds && c.seconds) {
            // The 0.002 s tolerance absorbs the rounding of slots to whole milliseconds: 167 ms
            // against 1/6 s is off by 0.33 ms.
            EXPECT_NEAR(*link.seconds, *c.seconds, 0.002);
        }
        const std::vector<std::string> lines = DescribeProblems(reports, continuity);
        const bool linkLine = c.text != nullptr;
        // A non-HRPT segment adds a problem of its own besides the link line. The "not HRPT" case
        // therefore expects 2, and every other case expects 1 or 0.
        EXPECT_EQ(CountProblems(reports, continuity),
                  (linkLine ? 1 : 0) + (reports[1].IsHrpt() ? 0 : 1));
        if (linkLine) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.text), lines.end());
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(ContinuityTest, VerdictNames) {
    EXPECT_EQ(VerdictName(Verdict::Continuous), "continuous");
    EXPECT_EQ(VerdictName(Verdict::Gap), "gap");
    EXPECT_EQ(VerdictName(Verdict::Overlap), "overlap");
    EXPECT_EQ(VerdictName(Verdict::OtherSpacecraft), "other spacecraft");
    EXPECT_EQ(VerdictName(Verdict::OutOfOrder), "out of order");
}

// Three 12-frame segments that follow each other exactly, each starting where the one before ends.
TEST(ContinuityTest, OrderByTimeWhenItDiffers) {
    const SegmentReport a = Named(Inspect(Spec(12, Slot(0))), "/d/a.hpt");
    const SegmentReport b = Named(Inspect(Spec(12, Slot(12))), "/d/b.hpt");
    const SegmentReport c = Named(Inspect(Spec(12, Slot(24))), "/d/c.hpt");

    const std::vector<SegmentReport> inOrder{a, b, c};
    const Continuity good = CheckContinuity(inOrder);
    EXPECT_FALSE(good.orderDiffers);
    EXPECT_EQ(good.timeOrder, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(CountProblems(inOrder, good), 0);
    EXPECT_TRUE(DescribeProblems(inOrder, good).empty());

    const std::vector<SegmentReport> shuffled{b, c, a};
    // Links join neighbours in the given order: b to c is continuous, while c to a goes back in
    // time. timeOrder lists input indices in time order, a being index 2. The text gives the same
    // order 1-based as 3, 1, 2.
    const Continuity bad = CheckContinuity(shuffled);
    EXPECT_TRUE(bad.orderDiffers);
    EXPECT_EQ(bad.timeOrder, (std::vector<std::size_t>{2, 0, 1}));
    ASSERT_EQ(bad.links.size(), 2u);
    EXPECT_EQ(bad.links[0].verdict, Verdict::Continuous);
    EXPECT_EQ(bad.links[1].verdict, Verdict::OutOfOrder);
    EXPECT_EQ(DescribeProblems(shuffled, bad),
              (std::vector<std::string>{"a.hpt starts before c.hpt", "order by time: 3, 1, 2"}));

    // Fewer than two segments have no neighbours, hence no links.
    EXPECT_TRUE(CheckContinuity(std::span<const SegmentReport>()).links.empty());
    EXPECT_TRUE(CheckContinuity(std::span(&a, 1)).links.empty());
}

TEST(ContinuityTest, ProblemsInsideSegments) {
    test::SegmentSpec torn = Spec(12);
    torn.tornBytes = static_cast<int>(RecordBytes) - 1200;
    // This segment starts at Slot(11), one slot before Slot(12), yet the link from the torn
    // segment is still expected to be continuous.
    test::SegmentSpec lossy = Spec(24, Slot(11));
    // The reported 1.5 s equals nine frames of 1/6 s.
    lossy.dropped = {{3, 9}};
    lossy.badTimeCodes = {10}; // a corrupted line alone is not a problem of the run
    const std::vector<SegmentReport> reports{
        Named(Inspect(torn), "/d/a.hpt"), Named(Inspect(lossy), "/d/b.hpt"),
        Named(InspectBytes(test::MakeNoise(2), Start), "/d/c.hpt")};
    const Continuity continuity = CheckContinuity(reports);
    EXPECT_EQ(continuity.links[0].verdict, Verdict::Continuous);
    // Four problems, one for each expected line. The bad time code adds none, and the noise
    // segment counts twice: once for its link and once for itself.
    EXPECT_EQ(CountProblems(reports, continuity), 4);
    EXPECT_EQ(DescribeProblems(reports, continuity),
              (std::vector<std::string>{"a.hpt ends in a torn record of 1200 bytes",
                                        "b.hpt loses 1.5 s of frames after record 4",
                                        "c.hpt cannot follow b.hpt: c.hpt is not HRPT",
                                        "c.hpt is not HRPT: no frame in sync"}));
}

} // namespace
} // namespace tavrel::frames
