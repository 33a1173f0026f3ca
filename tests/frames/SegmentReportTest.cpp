// What a segment report says about each fault, and how reading failures come out.
#include "frames/SegmentReport.h"
#include "frames/QuickLook.h"
#include "frames/Record.h"
#include "runtime/InOutError.h"
#include "tests/frames/FramesFixture.h"
#include "tests/support/TestFiles.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stop_token>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::frames {
namespace {

using testing::Inspect;
using testing::Record;
using testing::Spec;
using testing::Start;

// Time of frame slot `n` after Start, as the generator stamps it.
UtcMillis Slot(std::int64_t n) {
    // Six slots per second, rounded down. For example, Slot(1) = Start + 1003/6 = Start + 167,
    // Slot(6) = Start + 1000 and Slot(29) = Start + 4833.
    return Start + (n * 1000 + 3) / 6;
}

// Every record of the runs, in order.
std::vector<std::int64_t> Listed(const RecordRuns& runs) {
    // Expands each run into its record numbers, so {9, 3} becomes 9, 10, 11.
    std::vector<std::int64_t> records;
    for (const RecordRun& run : runs.Runs())
        for (std::int64_t record = run.first; record < run.End(); ++record)
            records.push_back(record);
    return records;
}

// What Inspect should report for one fault. gaps holds pairs of (after record, seconds), and
// badRecords lists record numbers in order.
struct FaultCase {
    const char* name;
    std::function<void(test::SegmentSpec&)> fault;
    std::int64_t records;
    std::int64_t trailingBytes;
    std::int64_t framesInSync;
    std::int64_t badTimeCodes;
    std::int64_t duplicatedFrames;
    std::vector<std::pair<std::int64_t, double>> gaps;
    std::int64_t cycleBreaks;
    std::vector<std::int64_t> badRecords;
    UtcMillis firstTime;
    UtcMillis lastTime;
};

TEST(SegmentReportTest, EachFaultInItsField) {
    const FaultCase cases[] = {
        {"clean", [](auto&) {}, 30, 0, 30, 0, 0, {}, 0, {}, Start, Slot(29)},
        {"three wrong sync bits stay in sync",
         [](auto& s) {
             // Three wrong sync bits in frame 5 still count the frame as in sync.
             s.syncErrors = {{5, 3}};
         },
         30,
         0,
         30,
         0,
         0,
         {},
         0,
         {},
         Start,
         Slot(29)},
        {"four wrong sync bits lose the frame",
         [](auto& s) {
             // At four wrong bits, frame 5 leaves sync: 29 frames are in sync and record 5 is bad.
             s.syncErrors = {{5, 4}};
         },
         30,
         0,
         29,
         0,
         0,
         {},
         0,
         {5},
         Start,
         Slot(29)},
        {"first frame out of sync",
         [](auto& s) {
             // Record 0 is out of sync, so its time is not used, and the first time moves to
             // Slot(1).
             s.syncErrors = {{0, 20}};
         },
         30,
         0,
         29,
         0,
         0,
         {},
         0,
         {0},
         Slot(1),
         Slot(29)},
        {"torn last record of 1200 bytes",
         [](auto& s) { s.tornBytes = static_cast<int>(RecordBytes) - 1200; },
         29,
         1200,
         29,
         0,
         0,
         {},
         0,
         {},
         Start,
         Slot(28)},
        {"dropped run of 12 frames is a gap of 2 s",
         [](auto& s) {
             // Twelve missing slots at six per second make a 2 s gap after record 10. Later slots
             // shift by 12, so the last is Slot(29 + 12) = Slot(41).
             s.dropped = {{10, 12}};
         },
         30,
         0,
         30,
         0,
         0,
         {{10, 2.0}},
         0,
         {},
         Start,
         Slot(41)},
        {"dropped run of 3 frames, inside a second, is a gap too",
         [](auto& s) {
             // Three slots make 0.5 s, and the last becomes Slot(32).
             s.dropped = {{10, 3}};
         },
         30,
         0,
         30,
         0,
         0,
         {{10, 0.5}},
         0,
         {},
         Start,
         Slot(32)},
        {"dropped run of 6 minutes",
         [](auto& s) {
             // 2160 slots divided by 6 is 360 s, and the last slot is 29 + 2160 = 2189.
             s.dropped = {{20, 2160}};
         },
         30,
         0,
         30,
         0,
         0,
         {{20, 360.0}},
         0,
         {},
         Start,
         Slot(2189)},
        {"repeated frame is a duplicate",
         [](auto& s) { s.repeated = {7}; },
         31,
         0,
         31,
         0,
         1,
         {},
         0,
         {},
         Start,
         Slot(29)},
        {"one bad time code is not a gap",
         [](auto& s) { s.badTimeCodes = {12}; },
         30,
         0,
         30,
         1,
         0,
         {},
         0,
         {12},
         Start,
         Slot(29)},
        {"two bad time codes in a row",
         [](auto& s) {
             // Each bad code marks its own record, and neither one becomes a gap.
             s.badTimeCodes = {12, 13};
         },
         30,
         0,
         30,
         2,
         0,
         {},
         0,
         {12, 13},
         Start,
         Slot(29)},
        {"bad time code on the first frame",
         [](auto& s) { s.badTimeCodes = {0}; },
         30,
         0,
         30,
         1,
         0,
         {},
         0,
         {0},
         Slot(1),
         Slot(29)},
        {"bad time code on the last frame",
         [](auto& s) { s.badTimeCodes = {29}; },
         30,
         0,
         30,
         1,
         0,
         {},
         0,
         {29},
         Start,
         Slot(28)},
        {"bad time code next to a gap",
         [](auto& s) {
             // The bad code on record 11, right after the gap, leaves the 2 s gap measured as it
             // would be without it.
             s.dropped = {{10, 12}};
             s.badTimeCodes = {11};
         },
         30,
         0,
         30,
         1,
         0,
         {{10, 2.0}},
         0,
         {11},
         Start,
         Slot(41)},
        {"a wrong minor frame number breaks the cycle in and out",
         [](auto& s) { s.wrongMinorFrames = {9}; },
         30,
         0,
         30,
         0,
         0,
         {},
         2,
         {},
         Start,
         Slot(29)},
        {"dropped frames keep the cycle",
         [](auto& s) {
             // Dropping 1 frame and then 2 frames gives gaps of 1/6 s and 2/6 s with no cycle
             // break. Three slots are lost, so the last is Slot(32).
             s.dropped = {{4, 1}, {9, 2}};
         },
         30,
         0,
         30,
         0,
         0,
         {{4, 1.0 / 6}, {9, 2.0 / 6}},
         0,
         {},
         Start,
         Slot(32)},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from 30 good records and applies its fault to them.
        test::SegmentSpec spec = Spec(30);
        c.fault(spec);
        const SegmentReport r = Inspect(spec);
        EXPECT_EQ(r.records, c.records);
        EXPECT_EQ(r.trailingBytes, c.trailingBytes);
        // The size is whole records plus trailing bytes, so a torn tail is counted in size but not
        // in records.
        EXPECT_EQ(r.size, c.records * Record + c.trailingBytes);
        EXPECT_EQ(r.framesInSync, c.framesInSync);
        // Every case expects address 15, the one Spec(30) stamps.
        EXPECT_EQ(r.spacecraft, 15);
        EXPECT_EQ(r.badTimeCodes, c.badTimeCodes);
        EXPECT_EQ(r.duplicatedFrames, c.duplicatedFrames);
        ASSERT_EQ(r.gaps.size(), c.gaps.size());
        for (std::size_t i = 0; i < c.gaps.size(); ++i) {
            EXPECT_EQ(r.gaps[i].afterRecord, c.gaps[i].first);
            // Gap lengths may be off by up to 2 ms, which allows for the millisecond rounding in
            // Slot.
            EXPECT_NEAR(r.gaps[i].seconds, c.gaps[i].second, 0.002);
        }
        EXPECT_EQ(r.cycleBreaks, c.cycleBreaks);
        EXPECT_EQ(r.backwardJumps, 0);
        EXPECT_EQ(Listed(r.badRecords), c.badRecords);
        EXPECT_EQ(r.firstTime, c.firstTime);
        EXPECT_EQ(r.lastTime, c.lastTime);
        EXPECT_TRUE(r.IsHrpt());
    }
}

std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SegmentReportTest, TimeGoingBackInsideASegment) {
    // The second half starts 60 s before Start, so time goes back once inside one file.
    const auto bytes =
        Concat(test::MakeSegment(Spec(30)), test::MakeSegment(Spec(30, Start - 60'000)));
    const SegmentReport r = InspectBytes(bytes, Start + 60'000);
    EXPECT_EQ(r.backwardJumps, 1);
    // Going back in time counts as neither a bad time code nor a gap.
    EXPECT_EQ(r.badTimeCodes, 0);
    EXPECT_TRUE(r.gaps.empty());
    EXPECT_EQ(r.firstTime, Start);
    EXPECT_EQ(r.lastTime, Slot(29) - 60'000); // the last frame in the file
}

TEST(SegmentReportTest, SpacecraftIsTheAddressMostFramesCarry) {
    // Ten frames carry address 7 and twenty carry address 13, so 13 wins by count, while all 30
    // frames stay in sync.
    const auto bytes =
        Concat(test::MakeSegment(Spec(10, Start, 7)), test::MakeSegment(Spec(20, Slot(10), 13)));
    const SegmentReport r = InspectBytes(bytes, Start);
    EXPECT_EQ(r.spacecraft, 13);
    EXPECT_EQ(r.framesInSync, 30);
}

TEST(SegmentReportTest, NotHrptIsAFindingNotAnError) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int64_t records;
    };
    std::vector<std::uint8_t> text(5000, 'x');
    // Noise gives 20 records. Empty input and 5000 bytes shorter than a record give 0. Zeros give
    // 3 records.
    const Case cases[] = {
        {"noise", test::MakeNoise(20), 20},
        {"empty", {}, 0},
        {"shorter than a record", text, 0},
        {"zeros", std::vector<std::uint8_t>(3 * RecordBytes, 0), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SegmentReport r = InspectBytes(c.bytes, Start);
        EXPECT_FALSE(r.IsHrpt());
        EXPECT_EQ(r.records, c.records);
        EXPECT_EQ(r.size, static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(r.trailingBytes, r.size - c.records * Record);
        EXPECT_FALSE(r.spacecraft);
        EXPECT_FALSE(r.firstTime);
        EXPECT_FALSE(r.lastTime);
        // Every record is bad, and they form a single run, or no run at all when there are no
        // records.
        EXPECT_EQ(r.badRecords.Count(), c.records);
        EXPECT_EQ(r.badRecords.Runs().size(), c.records > 0 ? 1u : 0u);
        EXPECT_EQ(r.badTimeCodes, 0);
    }
}

// Asked to stop, a reading gives up with its own error and leaves no file open; a token
// that was never asked changes nothing.
TEST(SegmentReportTest, ReadingStopsWhenAsked) {
    test::TempDir dir;
    const std::string path = dir.File("a.hpt");
    test::WriteSegment(path, Spec(40));
    std::stop_source stop;
    // A token that has not been asked to stop reads all 40 records.
    EXPECT_EQ(InspectSegment(path, {.year = {}, .stop = stop.get_token()}).records, 40);
    EXPECT_EQ(RenderQuickLook(path, 4, stop.get_token()).height, 10);

    stop.request_stop();
    const long descriptors = testing::CountOpenDescriptors();
    // Once stopped, both readers throw InspectionStopped. The descriptor count taken before both
    // calls must be unchanged after them.
    EXPECT_THROW(InspectSegment(path, {.year = {}, .stop = stop.get_token()}), InspectionStopped);
    EXPECT_THROW(RenderQuickLook(path, 4, stop.get_token()), InspectionStopped);
    EXPECT_EQ(testing::CountOpenDescriptors(), descriptors);
}

TEST(SegmentReportTest, FromAFileAsFromBytes) {
    test::TempDir dir;
    test::SegmentSpec spec = Spec(40);
    // Thirty dropped slots make a 5 s gap. The 100 torn bytes leave 39 records and Record - 100
    // trailing bytes.
    spec.dropped = {{5, 30}};
    spec.badTimeCodes = {20};
    spec.tornBytes = 100;
    const std::string path = dir.File("a.hpt");
    test::WriteSegment(path, spec);
    // Counting open descriptors around the file read checks that InspectSegment closes what it
    // opens.
    const long descriptors = testing::CountOpenDescriptors();
    const SegmentReport fromFile = InspectSegment(path);
    EXPECT_EQ(testing::CountOpenDescriptors(), descriptors);
    const auto bytes = test::MakeSegment(spec);
    const SegmentReport fromBytes = InspectBytes(bytes, Start);
    EXPECT_EQ(fromFile.path, path);
    EXPECT_EQ(fromFile.size, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(fromFile.records, 39);
    EXPECT_EQ(fromFile.trailingBytes, Record - 100);
    EXPECT_EQ(fromFile.firstTime, fromBytes.firstTime);
    EXPECT_EQ(fromFile.lastTime, fromBytes.lastTime);
    EXPECT_EQ(fromFile.badRecords, fromBytes.badRecords);
    ASSERT_EQ(fromFile.gaps.size(), 1u);
    EXPECT_NEAR(fromFile.gaps[0].seconds, 5.0, 0.002);
}

// An open file is read from its start whatever its position, as often as asked: its
// inspection, again with another year, and the copy all read the same open file.
TEST(SegmentReportTest, AnOpenFileFromItsStartEachTime) {
    test::TempDir dir;
    const std::string path = dir.File("a.hpt");
    test::WriteSegment(path, Spec(40));
    FileHandle file = FileHandle::Open(path, O_RDONLY);
    std::vector<char> skipped(5000);
    // The first 5000 bytes are read so that the handle no longer sits at offset 0.
    ASSERT_EQ(file.Read(skipped.data(), skipped.size()), skipped.size());
    const SegmentReport first = InspectSegment(file, Start, "named");
    // The year given sets the year of the times, so the same frames read with 2030 give a 2030
    // date.
    const SegmentReport again = InspectSegment(file, Start, "named", {.year = 2030, .stop = {}});
    EXPECT_EQ(first.path, "named");
    EXPECT_EQ(first.records, 40);
    EXPECT_EQ(first.firstTime, Start);
    EXPECT_EQ(again.records, 40);
    EXPECT_EQ(FormatUtc(*again.firstTime), "2030-12-11 14:02:11");
}

TEST(SegmentReportTest, LongerThanOneRead) {
    // 250 records: several reads, the last one short, then a partial record.
    test::TempDir dir;
    test::SegmentSpec spec = Spec(250);
    // Bad codes 9, 10 and 11 join into the run {9, 3}, and 199 stands alone as {199, 1}.
    spec.badTimeCodes = {9, 10, 11, 199};
    // One torn byte drops the 250th record, leaving 249 records and Record - 1 trailing bytes.
    spec.tornBytes = 1;
    test::WriteSegment(dir.File("long.hpt"), spec);
    const SegmentReport r = InspectSegment(dir.File("long.hpt"));
    EXPECT_EQ(r.records, 249);
    EXPECT_EQ(r.trailingBytes, Record - 1);
    EXPECT_EQ(r.badRecords.Runs(), (std::vector<RecordRun>{{9, 3}, {199, 1}}));
    EXPECT_TRUE(r.gaps.empty());
    EXPECT_EQ(r.lastTime, Slot(248));
}

// The error's number when `path` is inspected in a child process, the descriptors left
// open folded in as 200.
int CodeInChild(const std::string& path, bool unprivileged) {
    // Runs the inspection in a child process. It returns 0 if nothing was thrown, the error's
    // number if something was, and 200 if descriptors were left open.
    return test::InChildProcess(
        [&path] {
            const long before = testing::CountOpenDescriptors();
            int code = 0;
            try {
                InspectSegment(path);
            } catch (const EInOutError& error) {
                code = error.ErrorCode();
            }
            return testing::CountOpenDescriptors() == before ? code : 200;
        },
        unprivileged);
}

TEST(SegmentReportTest, ReadingFailuresAreInOutErrors) {
    test::TempDir dir;
    test::WriteSegment(dir.File("locked.hpt"), Spec(3));
    // A mode of 0 only stops an unprivileged reader, so this file is checked with the unprivileged
    // flag set.
    ASSERT_EQ(::chmod(dir.File("locked.hpt").c_str(), 0), 0);
    ASSERT_EQ(::mkdir(dir.File("folder.hpt").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe.hpt").c_str(), 0644), 0);
    test::GiveToUnprivilegedUser(dir.Path());

    // A missing file and a missing folder give different numbers.
    EXPECT_EQ(CodeInChild(dir.File("missing.hpt"), false), ErrorFileNotFound);
    EXPECT_EQ(CodeInChild(dir.File("no-folder/a.hpt"), false), ErrorInvalidFilename);
    EXPECT_EQ(CodeInChild(dir.File("folder.hpt"), false), ErrorAccessDenied);
    // A pipe would wait for a writer forever; it is refused instead.
    EXPECT_EQ(CodeInChild(dir.File("pipe.hpt"), false), ErrorAccessDenied);
    EXPECT_EQ(CodeInChild(dir.File("locked.hpt"), true), ErrorAccessDenied);
    // A path with an embedded NUL byte is refused as an invalid name.
    EXPECT_EQ(CodeInChild(std::string("a\0b", 3), false), ErrorInvalidFilename);
}

} // namespace
} // namespace tavrel::frames
