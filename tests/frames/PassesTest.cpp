// Segments of a folder sorted by time and cut into passes.
#include "frames/Passes.h"
#include "runtime/InOutError.h"
#include "tests/frames/FramesFixture.h"
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavrel::frames {
namespace {

using testing::Spec;
using testing::Start;

constexpr int Frames = 36; // six seconds
constexpr UtcMillis Hour = 3'600'000;

UtcMillis After(UtcMillis start, int frames) {
    return start + (static_cast<std::int64_t>(frames) * 1000 + 3) / 6;
}

std::vector<std::string> Names(const std::vector<SegmentReport>& reports) {
    std::vector<std::string> names;
    for (const auto& report : reports)
        names.push_back(report.path.substr(report.path.find_last_of('/') + 1));
    return names;
}

// Names sort otherwise than the times: the passes must come from the times.
class PassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Write("m.hpt", Spec(Frames, Start));
        Write("c.hpt", Spec(Frames, After(Start, Frames)));
        Write("a.HPT", Spec(Frames, After(Start, 2 * Frames) + 10'000)); // 10 s lost before
        Write("b.hpt", Spec(Frames, Start + Hour, 13));                  // another satellite
        Write("k.Hpt", Spec(Frames, Start + 2 * Hour));                  // the next pass
        test::WriteFile(dir.File("noise.hpt"), std::string(3 * RecordBytes, 'x'));
        test::WriteFile(dir.File("notes.txt"), "not a segment");
        test::WriteFile(dir.File(".hpt"), "no name: not a segment");
        ::mkdir(dir.File("folder.hpt").c_str(), 0755);
    }

    void Write(const std::string& name, const test::SegmentSpec& spec) {
        test::WriteSegment(dir.File(name), spec);
    }

    test::TempDir dir;
};

TEST_F(PassesTest, FolderCutIntoPasses) {
    const FolderPasses result = FolderPassesOf(dir.Path());
    ASSERT_EQ(result.passes.size(), 3u);

    const Pass& first = result.passes[0];
    EXPECT_EQ(Names(first.segments), (std::vector<std::string>{"m.hpt", "c.hpt", "a.HPT"}));
    EXPECT_EQ(first.spacecraft, 15);
    EXPECT_EQ(first.start, Start);
    EXPECT_EQ(first.end, first.segments[2].lastTime);
    ASSERT_EQ(first.continuity.links.size(), 2u);
    EXPECT_EQ(first.continuity.links[0].verdict, Verdict::Continuous);
    EXPECT_EQ(first.continuity.links[1].verdict, Verdict::Gap);
    EXPECT_NEAR(first.continuity.links[1].seconds.value_or(0), 10.0, 0.002);
    EXPECT_EQ(first.problems, 1);

    EXPECT_EQ(Names(result.passes[1].segments), (std::vector<std::string>{"b.hpt"}));
    EXPECT_EQ(result.passes[1].spacecraft, 13);
    EXPECT_EQ(result.passes[1].problems, 0);
    EXPECT_EQ(Names(result.passes[2].segments), (std::vector<std::string>{"k.Hpt"}));
    EXPECT_EQ(result.passes[2].start, Start + 2 * Hour);

    EXPECT_EQ(Names(result.notHrpt), (std::vector<std::string>{"noise.hpt"}));
    EXPECT_TRUE(result.unreadable.empty());
}

TEST_F(PassesTest, BreakThresholdAndOrder) {
    std::vector<SegmentReport> reports;
    for (const char* name : {"k.Hpt", "a.HPT", "c.hpt", "m.hpt"})
        reports.push_back(InspectSegment(dir.File(name)));
    // A 10 s step breaks a pass when the threshold is 5 s.
    const FolderPasses result = GroupPasses(reports, 5);
    ASSERT_EQ(result.passes.size(), 3u);
    EXPECT_EQ(Names(result.passes[0].segments), (std::vector<std::string>{"m.hpt", "c.hpt"}));
    EXPECT_EQ(result.passes[0].problems, 0);
    EXPECT_EQ(Names(result.passes[1].segments), (std::vector<std::string>{"a.HPT"}));
    EXPECT_TRUE(GroupPasses({}).passes.empty());
}

// Two antennas, or two satellites in view at once: each satellite's segments are a pass
// of their own, however their times interleave.
TEST(PassesOfTwoSatellitesTest, OverlappingInTimeArePassesOfTheirOwn) {
    test::TempDir dir;
    for (int i = 0; i < 4; ++i) {
        test::WriteSegment(dir.File("n19_" + std::to_string(i) + ".hpt"),
                           Spec(Frames, After(Start, i * Frames), 15));
        test::WriteSegment(dir.File("n18_" + std::to_string(i) + ".hpt"),
                           Spec(Frames, After(Start, i * Frames) + 3'000, 13));
    }
    const FolderPasses result = FolderPassesOf(dir.Path());
    ASSERT_EQ(result.passes.size(), 2u);
    EXPECT_EQ(result.passes[0].spacecraft, 15);
    EXPECT_EQ(Names(result.passes[0].segments),
              (std::vector<std::string>{"n19_0.hpt", "n19_1.hpt", "n19_2.hpt", "n19_3.hpt"}));
    EXPECT_EQ(result.passes[0].problems, 0);
    EXPECT_EQ(result.passes[1].spacecraft, 13);
    EXPECT_EQ(Names(result.passes[1].segments),
              (std::vector<std::string>{"n18_0.hpt", "n18_1.hpt", "n18_2.hpt", "n18_3.hpt"}));
    EXPECT_EQ(result.passes[1].problems, 0);
}

// Hidden files (the window does not list them) and what the joins wrote are no segments:
// a combined file in the folder it was joined from would overlap its own pass.
TEST(PassesOfAFolderTest, LeavesOutHiddenNamesAndJoinedFiles) {
    test::TempDir dir;
    test::WriteSegment(dir.File("p_01.hpt"), Spec(Frames));
    test::WriteSegment(dir.File("p_02.hpt"), Spec(Frames, After(Start, Frames)));
    const std::vector<std::uint8_t> both =
        test::MakeSegment(Spec(2 * Frames, Start)); // as the join wrote them
    const std::string joined(both.begin(), both.end());
    for (const char* name : {"p_01-combined-02.hpt", "p_01-merged-02.hpt", ".p_01.hpt",
                             ".hidden-pass.hpt", "x-combined-99.hpt"})
        test::WriteFile(dir.File(name), joined);
    // Names like them that the joins never write are segments.
    for (const char* name : {"p_01-combined-2.hpt", "p_01-combined-02.HPT", "combined-02.hpt"})
        test::WriteFile(dir.File(name), joined);

    const FolderPasses result = FolderPassesOf(dir.Path());
    std::vector<std::string> listed;
    for (const Pass& pass : result.passes)
        for (const std::string& name : Names(pass.segments))
            listed.push_back(name);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"combined-02.hpt", "p_01-combined-02.HPT",
                                                "p_01-combined-2.hpt", "p_01.hpt", "p_02.hpt"}));
}

// A year given is that of the folder's earliest frame: a pass across New Year stays one.
TEST(PassesOfAFolderTest, GivenYearAcrossNewYear) {
    test::TempDir dir;
    const UtcMillis beforeMidnight = FrameTime(2026, 365, 86'400'000 - 3'000);
    test::WriteSegment(dir.File("a.hpt"), Spec(Frames, beforeMidnight));
    test::WriteSegment(dir.File("b.hpt"), Spec(Frames, After(beforeMidnight, Frames)));
    test::WriteSegment(dir.File("c.hpt"), Spec(Frames, After(beforeMidnight, 2 * Frames)));
    for (const int year : {2026, 2019}) {
        SCOPED_TRACE(year);
        const FolderPasses result = FolderPassesOf(dir.Path(), {.year = year, .stop = {}});
        ASSERT_EQ(result.passes.size(), 1u);
        const Pass& pass = result.passes[0];
        EXPECT_EQ(Names(pass.segments), (std::vector<std::string>{"a.hpt", "b.hpt", "c.hpt"}));
        EXPECT_EQ(pass.problems, 0);
        EXPECT_EQ(SplitTime(pass.start).year, year);
        EXPECT_EQ(SplitTime(pass.end).year, year + 1);
    }
}

TEST_F(PassesTest, UnreadableFileAndUnreadableFolder) {
    ASSERT_EQ(::chmod(dir.File("c.hpt").c_str(), 0), 0);
    test::GiveToUnprivilegedUser(dir.Path());
    const int outcome = test::InChildProcess([this] {
        const FolderPasses result = FolderPassesOf(dir.Path());
        if (result.unreadable.size() != 1 || result.unreadable[0].path != dir.File("c.hpt") ||
            result.unreadable[0].message != InOutErrorMessage(ErrorAccessDenied))
            return 1;
        // Without c.hpt the first pass has a gap, but is still one pass.
        return result.passes.size() == 3 && result.passes[0].segments.size() == 2 ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0);

    try {
        FolderPassesOf(dir.File("missing"));
        FAIL() << "a missing folder was read";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), ErrorFileNotFound);
    }
    EXPECT_THROW(FolderPassesOf(dir.File("notes.txt")), EInOutError);
}

} // namespace
} // namespace tavrel::frames
