/*
 * Checks the normal behaviour of CopySegments. Inputs are joined byte for byte in plan order, and
 * the progress callback runs once per record, after the record is in the file. Further tests cover
 * empty, cut, partial, missing and read-only inputs, and existing or linked outputs. OpenWatch
 * uses inotify to tell whether a file was opened after the watch was set, which shows that the
 * copy stops before later inputs. Several tests compare descriptor counts before and after to
 * check that the copy closes what it opened, failure included.
 */
#include "join/SegmentCopier.h"
#include "runtime/FileSystem.h"
#include "tests/join/CopierFixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

using test::CopierTest;
using test::CountOpenDescriptors;
using test::ReadFile;
using test::Record;

// Notices any opening of a file from the moment it is made.
class OpenWatch final {
public:
    // Non-blocking, so Opened returns at once when no event is queued; the watch reports only open
    // events on this one path.
    explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0)
            ADD_FAILURE() << "cannot watch " << path;
    }
    ~OpenWatch() { ::close(fd_); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // read fails with EAGAIN when nothing is queued, so any positive count means at least one open
    // event arrived since construction.
    bool Opened() const {
        // Aligned for inotify_event, so the buffer is laid out to hold the event records read into
        // it.
        alignas(inotify_event) char events[4096];
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

// The expectations show a progress scale of 2160 records: each value is records written × 100 /
// 2160, truncated.
TEST_F(CopierTest, TwoFullSegmentsRunTheProgressFromZeroToHundred) {
    const std::string a = Segment("a.hpt", 1080);
    const std::string b = Segment("b.hpt", 1080);
    const JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
    std::vector<int> values;
    CopySegments(plan, [&](int value) { values.push_back(value); });

    ASSERT_EQ(values.size(), 2160u);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values[20], 0); // 21 records: 2100 / 2160
    EXPECT_EQ(values[21], 1); // 22 records: 2200 / 2160
    // After a's 1080 records: 1080 × 100 / 2160 = 50.
    EXPECT_EQ(values[1079], 50);
    EXPECT_EQ(values.back(), 100);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(std::filesystem::file_size(plan.OutputPath), 2 * 1080 * Record);
    EXPECT_TRUE(ReadFile(plan.OutputPath) == a + b);
}

// The scale stays at 2160 records even when more records are copied, so the value is not capped at
// 100.
TEST_F(CopierTest, LongerSegmentsTakeTheProgressPastHundred) {
    Segment("a.hpt", 1200);
    Segment("b.hpt", 1200);
    std::vector<int> values;
    CopySegments(PlanFor({"a.hpt", "b.hpt"}), [&](int value) { values.push_back(value); });

    ASSERT_EQ(values.size(), 2400u);
    // After 2160 records the value is exactly 100.
    EXPECT_EQ(values[2159], 100);
    // 2400 × 100 / 2160 = 111.1, truncated to 111.
    EXPECT_EQ(values.back(), 111);
}

TEST_F(CopierTest, ProgressComesAfterEachRecordIsWritten) {
    Segment("a.hpt", 2);
    Segment("b.hpt", 3);
    const JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
    std::vector<std::uintmax_t> sizes;
    // Reading the output's size inside the callback shows that each record has already reached the
    // file when progress is reported.
    CopySegments(plan, [&](int) { sizes.push_back(std::filesystem::file_size(plan.OutputPath)); });
    EXPECT_EQ(sizes, (std::vector<std::uintmax_t>{Record, 2 * Record, 3 * Record, 4 * Record,
                                                  5 * Record}));
}

TEST_F(CopierTest, SixSegmentsJoinInPlanOrderAndCloseEverything) {
    std::string expected;
    std::vector<std::string> names;
    // Listed in reverse of alphabetical order, so the output follows the plan and not name order.
    for (const char* name : {"f.hpt", "e.hpt", "d.hpt", "c.hpt", "b.hpt", "a.hpt"}) {
        expected += Segment(name, 3);
        names.emplace_back(name);
    }
    const long descriptors = CountOpenDescriptors();
    // The second argument names the output file in the test folder.
    CopySegments(PlanFor(names, "f-combined-06.hpt"), {});
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    EXPECT_TRUE(ReadFile(dir.File("f-combined-06.hpt")) == expected);
}

TEST_F(CopierTest, PartialRecordEndsTheCopyAfterTheWholeOnes) {
    const std::string a = Segment("a.hpt", 3);
    // b.hpt ends in a partial record after two whole ones, as the check against b.substr(0, 2 *
    // Record) below shows.
    const std::string b = Segment("b.hpt", 2, 1);
    Segment("c.hpt", 1);
    // Set before the copy, so any opening of c.hpt during it is recorded.
    const OpenWatch watch(dir.File("c.hpt"));
    const JoinPlan plan = PlanFor({"a.hpt", "b.hpt", "c.hpt"});
    const long descriptors = CountOpenDescriptors();
    int calls = 0;
    try {
        CopySegments(plan, [&](int) { ++calls; });
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 100);
        EXPECT_STREQ(error.what(), "Read beyond end of file");
    }
    // Three records of a plus b's two whole records; the partial record gets no progress call.
    EXPECT_EQ(calls, 5);
    EXPECT_TRUE(ReadFile(plan.OutputPath) == a + b.substr(0, 2 * Record));
    EXPECT_FALSE(watch.Opened()) << "an input after the failing one was opened";
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

// An input cut while it is copied: the copy goes by the size the file has now.
struct CutCase {
    const char* name;
    std::size_t cutTo; // bytes of a.hpt left after its first record is written
    int code;          // 0: the copy ends normally
};

// The first progress call comes right after a's first record is written; cutting a.hpt at that
// point shows that the copy reads by the size the file has now.
TEST_F(CopierTest, InputCutDuringTheCopyEndsWhereItsSizeNowEnds) {
    const CutCase cases[] = {
        {"to the record just read", Record, 0},
        {"to nothing", 0, 0},
        {"to the record read and part of the next", Record + 5, 100},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string a = Segment("a.hpt", 3);
        const std::string b = Segment("b.hpt", 2);
        const JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
        bool cut = false;
        int code = 0;
        try {
            CopySegments(plan, [&](int) {
                // exchange makes only the first callback cut the file.
                if (!std::exchange(cut, true))
                    std::filesystem::resize_file(plan.JoinInputs[0], row.cutTo);
            });
        } catch (const EInOutError& error) {
            code = error.ErrorCode();
        }
        // Cut to Record or to 0, no bytes are left past the read position, so a just ends and b is
        // copied. Cut to Record + 5, the 5 left bytes are less than a record, so code 100 is
        // expected.
        EXPECT_EQ(code, row.code);
        // a's first record always stays; b follows only when the copy ended normally.
        EXPECT_TRUE(ReadFile(plan.OutputPath) == a.substr(0, Record) + (code == 0 ? b : ""));
    }
}

TEST_F(CopierTest, EmptyInputAddsNothing) {
    const std::string a = Segment("a.hpt", 2);
    Segment("empty.hpt", 0);
    const std::string b = Segment("b.hpt", 1);
    int calls = 0;
    const JoinPlan plan = PlanFor({"a.hpt", "empty.hpt", "b.hpt"});
    CopySegments(plan, [&](int) { ++calls; });
    // Two records from a, none from the empty input and one from b.
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(ReadFile(plan.OutputPath) == a + b);
}

TEST_F(CopierTest, OnlyEmptyInputsGiveAnEmptyFile) {
    Segment("a.hpt", 0);
    Segment("b.hpt", 0);
    int calls = 0;
    const JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
    CopySegments(plan, [&](int) { ++calls; });
    // No record means no progress call, yet the output is still created.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(FileExists(plan.OutputPath));
    EXPECT_EQ(std::filesystem::file_size(plan.OutputPath), 0u);
}

TEST_F(CopierTest, MissingSecondInputKeepsTheFirst) {
    const std::string a = Segment("a.hpt", 2);
    const JoinPlan plan = PlanFor({"a.hpt", "missing.hpt"});
    const long descriptors = CountOpenDescriptors();
    try {
        CopySegments(plan, {});
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), 2);
        EXPECT_STREQ(error.what(), "File not found");
    }
    // The first input's records stay in the output after the second fails to open.
    EXPECT_TRUE(ReadFile(plan.OutputPath) == a);
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

TEST_F(CopierTest, MissingFirstInputLeavesAnEmptiedOutput) {
    Segment("b.hpt", 1);
    const JoinPlan plan = PlanFor({"missing.hpt", "b.hpt"});
    // The output is opened and truncated before the missing first input is found, so its old
    // content is gone.
    test::WriteFile(plan.OutputPath, std::string(3 * Record, 'o'));
    EXPECT_THROW(CopySegments(plan, {}), EInOutError);
    EXPECT_TRUE(FileExists(plan.OutputPath));
    EXPECT_EQ(std::filesystem::file_size(plan.OutputPath), 0u);
}

TEST_F(CopierTest, ExistingOutputIsReplaced) {
    const std::string a = Segment("a.hpt", 1);
    const std::string b = Segment("b.hpt", 1);
    const JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
    // Longer than the new content, so a left-over tail would show if the output were not
    // truncated.
    test::WriteFile(plan.OutputPath, std::string(5 * Record + 7, 'o'));
    CopySegments(plan, {});
    EXPECT_TRUE(ReadFile(plan.OutputPath) == a + b);
}

TEST_F(CopierTest, LinkAtTheOutputIsReplacedNotWrittenThrough) {
    const std::string a = Segment("a.hpt", 1);
    const std::string b = Segment("b.hpt", 1);
    const test::TempDir elsewhere;
    const std::string kept = elsewhere.File("kept.hpt");
    test::WriteFile(kept, "keep me");
    struct LinkCase {
        const char* name;
        std::string target;
    };
    const LinkCase cases[] = {
        {"to a file elsewhere", kept},
        {"leading nowhere", elsewhere.File("nowhere.hpt")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
        // The plan's output path is replaced by a link to the case's target.
        std::filesystem::remove(plan.OutputPath);
        std::filesystem::create_symlink(row.target, plan.OutputPath);
        // OutputExists counts a link even when its target does not exist.
        EXPECT_TRUE(OutputExists(plan.OutputPath));

        CopySegments(plan, {});
        EXPECT_FALSE(std::filesystem::is_symlink(plan.OutputPath));
        EXPECT_TRUE(ReadFile(plan.OutputPath) == a + b);
        // The copy must not write through the link, so the link's target keeps its content, and a
        // missing target is never created.
        EXPECT_EQ(ReadFile(kept), "keep me");
        EXPECT_FALSE(std::filesystem::exists(elsewhere.File("nowhere.hpt")));
    }
}

// Entries that count as an existing output are files and links, including a link to a folder; a
// folder itself and a missing entry do not.
TEST_F(CopierTest, OutputExistsForFilesAndLinksButNotFolders) {
    test::WriteFile(dir.File("file"), "x");
    std::filesystem::create_directory(dir.File("folder"));
    std::filesystem::create_directory_symlink(dir.File("folder"), dir.File("link-to-folder"));
    EXPECT_TRUE(OutputExists(dir.File("file")));
    EXPECT_TRUE(OutputExists(dir.File("link-to-folder")));
    EXPECT_FALSE(OutputExists(dir.File("folder")));
    EXPECT_FALSE(OutputExists(dir.File("missing")));
}

TEST_F(CopierTest, ReadOnlyInputsAreCopied) {
    const std::string a = Segment("a.hpt", 2);
    const std::string b = Segment("b.hpt", 1);
    const JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
    // Handing the folder to the unprivileged user makes the owner-read modes below take effect in
    // the child.
    test::GiveToUnprivilegedUser(dir.Path());
    std::filesystem::permissions(plan.JoinInputs[0], std::filesystem::perms::owner_read);
    std::filesystem::permissions(plan.JoinInputs[1], std::filesystem::perms::owner_read);
    const int result = test::InChildProcess([&] {
        CopySegments(plan, {});
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(ReadFile(plan.OutputPath) == a + b);
}

} // namespace
} // namespace tavrel
