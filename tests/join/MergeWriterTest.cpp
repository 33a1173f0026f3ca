// The run copier and the merge's write step that the tool and the window share: what a copy
// tells and how it stops, which file an error names, and how a merge takes its name.
#include "join/MergeWriter.h"
#include "join/RunCopier.h"
#include "tests/support/hrpt/SegmentGenerator.h"
#include "tests/support/TestFiles.h"

#include "runtime/InputFile.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
// Bytes in one record; Records() slices a file's bytes at multiples of it.
constexpr std::int64_t Record = 13864;

// A type of its own for the check callbacks to throw, so a test can tell its stop apart from any
// error that CopyRuns or Write raises.
struct StopAsked {};

// A descriptor closed when the test ends.
class Descriptor final {
public:
    // Takes the result of ::open as is, including -1 on failure.
    explicit Descriptor(int fd) : fd_(fd) {}
    // Skips -1, so a failed open is never closed.
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Not copyable, so each descriptor is closed exactly once.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::vector<std::string> NamesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so that comparisons do not depend on the order directory_iterator gives.
    std::sort(names.begin(), names.end());
    return names;
}

// Cuts count whole records, starting at record first, out of a file's bytes; substr stops at the
// end if fewer remain.
std::string Records(const std::string& bytes, std::int64_t first, std::int64_t count) {
    return bytes.substr(static_cast<std::size_t>(first * Record),
                        static_cast<std::size_t>(count * Record));
}

TEST(RunCopierTest, CopiesRunsTellsProgressAndStopsWhenTheCheckThrows) {
    TempDir dir;
    const std::string a = MakeSegment(dir.File("a.hpt"), 5, 1, 700); // a torn record of 700
    const std::string b = MakeSegment(dir.File("b.hpt"), 4, 2);
    const InputFile inA = InputFile::Open(dir.File("a.hpt"), false);
    const InputFile inB = InputFile::Open(dir.File("b.hpt"), false);
    // The run over a has no count and goes to a's last whole record. a holds 5 records and 700
    // extra bytes, so that run copies records 3 and 4 and leaves the 700 bytes out.
    const std::vector<RecordRun> runs = {{&inB, 1, 2}, {&inA, 3, std::nullopt}, {&inB, 0, 1}};

    const std::string out = dir.File("out.hpt");
    {
        const Descriptor output(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        std::vector<std::int64_t> told;
        int checks = 0;
        const std::vector<std::int64_t> torn =
            CopyRuns(runs, output.Get(), out,
                     {.progress = [&](std::int64_t done) { told.push_back(done); },
                      .check = [&] { ++checks; }});
        // One entry per run: only the open-ended run over a reaches a torn tail.
        EXPECT_EQ(torn, (std::vector<std::int64_t>{0, 700, 0}));
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        // Progress is counted in bytes: 2 + 2 + 1 = 5 records copied in all.
        EXPECT_EQ(told.back(), 5 * Record);
        EXPECT_GE(checks, static_cast<int>(told.size()));
    }
    // The output follows the order of the runs, not of the files: b, then a, then b again.
    EXPECT_EQ(ReadFile(out), Records(b, 1, 2) + Records(a, 3, 2) + Records(b, 0, 1));

    // A check that throws ends the copy at once, with its own exception.
    const Descriptor output(::open(out.c_str(), O_WRONLY | O_TRUNC));
    // Stays 0 because the first check throws before any progress is reported.
    std::int64_t written = 0;
    EXPECT_THROW(CopyRuns(runs, output.Get(), out,
                          {.progress = [&](std::int64_t done) { written = done; },
                           .check = [] { throw StopAsked{}; }}),
                 StopAsked);
    EXPECT_EQ(written, 0);
}

TEST(RunCopierTest, AnErrorNamesTheFileItIsAbout) {
    TempDir dir;
    MakeSegment(dir.File("a.hpt"), 2, 1);
    const InputFile input = InputFile::Open(dir.File("a.hpt"), false);
    struct Case {
        const char* what;
        RecordRun run;
        std::string output;
        std::string path;
        std::string message;
    };
    // The first case asks for records 1 to 3 of a 2-record file, and the error names the input.
    // The second writes to /dev/full, where every write fails for lack of space, and the error
    // names the output.
    const std::vector<Case> cases = {
        {"records the input does not hold",
         {&input, 1, 3},
         dir.File("out.hpt"),
         input.Path(),
         "Read beyond end of file"},
        {"a full disk", {&input, 0, 2}, "/dev/full", "/dev/full", "Disk full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Descriptor output(::open(c.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        ASSERT_GE(output.Get(), 0);
        try {
            // A span of one element passes the single run; no progress or check callbacks are
            // given.
            CopyRuns(std::span(&c.run, 1), output.Get(), c.output);
            ADD_FAILURE() << "no error";
        } catch (const EFileError& error) {
            EXPECT_EQ(error.Path(), c.path);
            EXPECT_EQ(error.Message(), c.message);
            // what() joins the path and the message with ': '.
            EXPECT_EQ(std::string(error.what()), c.path + ": " + c.message);
        }
    }
}

// Two segments of one pass overlapping by 20 frames: frames 0-59 and 40-99.
class MergeWriterTest : public ::testing::Test {
protected:
    MergeWriterTest() {
        SegmentSpec first;
        first.start = frames::FrameTime(2026, 345, 50'531'000);
        first.frames = 60;
        SegmentSpec second = first;
        // Starting at frame 40 with the same 60 frames, the second segment covers frames 40 to 99.
        second.firstFrame = 40;
        // The later segment is written first and is also listed first by Inputs; the merge is
        // still expected to be named after pass_a.
        WriteSegment(dir.File("pass_b.hpt"), second);
        WriteSegment(dir.File("pass_a.hpt"), first);
        fs::create_directory(dir.File("out"));
        // Frame 0 to 59 from the first, 60 to 99 from the second.
        const std::string a = ReadFile(dir.File("pass_a.hpt"));
        const std::string b = ReadFile(dir.File("pass_b.hpt"));
        // All 60 records of a, then 40 records of b from record 20, which holds frame 40 + 20 =
        // 60, through frame 99.
        expected = a + Records(b, 20, 40);
    }
    std::vector<std::string> Inputs() const {
        return {dir.File("pass_b.hpt"), dir.File("pass_a.hpt")};
    }

    TempDir dir;
    std::string expected;
};

TEST_F(MergeWriterTest, WritesThePlanUnderTheNameOfTheEarliestInput) {
    MergeWriter merge(Inputs());
    std::vector<std::size_t> read;
    const frames::MergePlan& plan =
        merge.Plan(std::nullopt, [&](std::size_t i) { read.push_back(i); });
    // Plan reports the index of each input it reads, in input order.
    EXPECT_EQ(read, (std::vector<std::size_t>{0, 1}));
    // 60 + 60 frames less the 20 shared gives 100 records.
    EXPECT_EQ(plan.records, 100);
    const std::string output = merge.OutputPath(dir.File("out"));
    // Named after pass_a, the earliest input even though it is listed second; 02 is the number of
    // inputs.
    EXPECT_EQ(output, dir.File("out/pass_a-merged-02.hpt"));
    EXPECT_EQ(merge.Bytes(), 100 * Record);
    EXPECT_FALSE(merge.IsInput(output));
    EXPECT_TRUE(merge.IsInput(dir.File("pass_a.hpt")));

    // true means the file was written; false means the name was already taken, as the next test
    // shows.
    ASSERT_TRUE(merge.Write(output, false));
    EXPECT_EQ(ReadFile(output), expected);
}

TEST_F(MergeWriterTest, AnExistingFileIsReplacedOnlyWhenAskedKeepingItsMode) {
    MergeWriter merge(Inputs());
    merge.Plan(std::nullopt);
    const std::string output = merge.OutputPath(dir.File("out"));
    WriteFile(output, "older");
    ::chmod(output.c_str(), 0640);

    // Without leave to replace, Write returns false, leaves the old contents and adds no other
    // file to the folder.
    EXPECT_FALSE(merge.Write(output, false));
    EXPECT_EQ(ReadFile(output), "older");
    EXPECT_EQ(NamesOf(dir.File("out")), std::vector<std::string>{"pass_a-merged-02.hpt"});

    ASSERT_TRUE(merge.Write(output, true));
    EXPECT_EQ(ReadFile(output), expected);
    // The replaced file keeps the 0640 mode set on the old one.
    EXPECT_EQ(fs::status(output).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(MergeWriterTest, AStopOrAFailureLeavesNothingBehind) {
    MergeWriter merge(Inputs());
    merge.Plan(std::nullopt);
    const std::string output = merge.OutputPath(dir.File("out"));
    // Asked once more after the whole copy, before the name is given.
    int checks = 0;
    int stopAt = 0;
    EXPECT_NO_THROW(
        merge.Write(dir.File("count.hpt"), false, {.progress = {}, .check = [&] { ++checks; }}));
    // Counts the checks of a full write to a scratch name, which gives the last stop point to try.
    ASSERT_GE(checks, 3);
    // Stops at the first check, then at the last one after the whole copy; both must leave no file
    // under the output name.
    for (const int stop : {1, checks}) {
        SCOPED_TRACE(stop);
        stopAt = 0;
        EXPECT_THROW(merge.Write(output, false,
                                 {.progress = {},
                                  .check =
                                      [&] {
                                          if (++stopAt == stop)
                                              throw StopAsked{};
                                      }}),
                     StopAsked);
        EXPECT_FALSE(fs::exists(output));
    }
    // The folder stays empty, so no partial or temporary file is left behind either.
    EXPECT_EQ(NamesOf(dir.File("out")), std::vector<std::string>{});

    try {
        // The folder does not exist, so the error names the output path with 'Invalid filename'.
        merge.Write(dir.File("missing/pass_a-merged-02.hpt"), false);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.Path(), dir.File("missing/pass_a-merged-02.hpt"));
        EXPECT_EQ(error.Message(), "Invalid filename");
    }
}

TEST_F(MergeWriterTest, AnInputThatCannotBeOpenedIsNamed) {
    try {
        // Constructing the writer opens each input, so the missing one is reported right away,
        // named by its path.
        MergeWriter merge({dir.File("pass_a.hpt"), dir.File("gone.hpt")});
        ADD_FAILURE() << "no error";
    } catch (const EFileError& error) {
        EXPECT_EQ(error.Path(), dir.File("gone.hpt"));
        EXPECT_EQ(std::string(error.what()), dir.File("gone.hpt") + ": File not found");
    }
}

} // namespace
} // namespace tavrel::test
