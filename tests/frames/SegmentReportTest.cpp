#include "frames/SegmentReport.h"
#include "frames/Continuity.h"
#include "frames/Record.h"
#include "tests/support/hrpt/SegmentGenerator.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace tavrel::frames {
namespace {

using test::SegmentSpec;

constexpr UtcMillis Start = 1'796'997'600'000; // 2026-12-11 14:53:20

TEST(SegmentReportTest, CleanSegmentFromFile) {
    test::TempDir dir;
    const std::string path = dir.File("a.hpt");
    SegmentSpec spec;
    spec.spacecraft = 13;
    spec.start = Start;
    spec.frames = 60;
    test::WriteSegment(path, spec);
    const SegmentReport report = InspectSegment(path);
    EXPECT_EQ(report.path, path);
    EXPECT_EQ(report.size, 60 * static_cast<std::int64_t>(RecordBytes));
    EXPECT_EQ(report.records, 60);
    EXPECT_EQ(report.trailingBytes, 0);
    EXPECT_EQ(report.framesInSync, 60);
    EXPECT_EQ(report.spacecraft, 13);
    EXPECT_EQ(report.firstTime, Start);
    EXPECT_EQ(report.lastTime, Start + 9833);
    EXPECT_EQ(report.badTimeCodes, 0);
    EXPECT_EQ(report.duplicatedFrames, 0);
    EXPECT_TRUE(report.gaps.empty());
    EXPECT_EQ(report.cycleBreaks, 0);
    EXPECT_TRUE(report.badRecords.empty());
}

} // namespace
} // namespace tavrel::frames
