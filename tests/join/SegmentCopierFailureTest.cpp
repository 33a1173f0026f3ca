/*
 * Checks that each way the segment copy can fail ends in an EInOutError with the expected code and
 * message, and leaves no descriptor open. Attempt first applies one squeeze: a lowered descriptor
 * limit filled up with /dev/null handles, or a file-size limit with SIGXFSZ ignored. It then calls
 * CopySegments and compares the descriptor count before and after. Squeezes other than InProcess
 * run through CodeInChild, which folds the outcome into one exit code of a child process. The
 * parameterized table pairs each spoiled plan with its squeeze, code and message, and two further
 * tests check what the output holds after a short write or after running out of descriptors.
 */
#include "join/SegmentCopier.h"
#include "runtime/FileSystem.h"
#include "tests/join/CopierFixture.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace tavrel {
namespace {

// Names a row of a table in test output.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
// gtest finds this overload by argument-dependent lookup, so a failing row is reported by its name
// rather than as raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

using test::CopierTest;
using test::CountOpenDescriptors;
using test::Record;

// How the copy is squeezed; all but InProcess run in a child process.
enum class Run {
    // Runs in the test process itself, with no limit or signal disposition changed.
    InProcess,
    Unprivileged,      // as a user without root's disregard for file modes
    NoFreeDescriptor,  // not even the output can be created
    OneFreeDescriptor, // the output can be created, no input opened
    OutputSizeLimit,   // the output may grow to FileSizeLimit bytes only
};

// Three records and part of a fourth: the fourth record's write comes up short.
constexpr rlim_t FileSizeLimit = 3 * Record + 500;

// Codes a child returns for outcomes other than the expected error.
constexpr int NoError = 252;
constexpr int LeftOpen = 251;
constexpr int OtherMessage = 250;
// Returned instead of a copy result when a limit cannot be set.
constexpr int SetUpFailed = 249;

// When the copy throws nothing, code stays NoError and message stays empty; descriptorsLeft is the
// count after the copy minus the count taken before any filler was opened.
struct Outcome {
    int code = NoError;
    std::string message;
    long descriptorsLeft = 0;
};

// Runs the copy under `run`'s squeeze and counts the descriptors it leaves open.
Outcome Attempt(const JoinPlan& plan, Run run) {
    Outcome outcome;
    // Counted before the fillers are opened; they are closed again before the second count, so
    // only descriptors left by the copy show up in the difference.
    const long before = CountOpenDescriptors();
    std::vector<int> fillers;
    if (run == Run::NoFreeDescriptor || run == Run::OneFreeDescriptor) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // Only the soft limit is lowered, which keeps the filling loop short; the hard limit stays
        // as it was.
        limit.rlim_cur = 64;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return {SetUpFailed, "setrlimit", 0};
        // Opens /dev/null until open fails at the limit, so afterwards no descriptor number is
        // free.
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            fillers.push_back(fd);
        // Freeing exactly one descriptor lets the output be opened, so the next open, for the
        // first input, is the one that fails.
        if (run == Run::OneFreeDescriptor) {
            ::close(fillers.back());
            fillers.pop_back();
        }
    }
    if (run == Run::OutputSizeLimit) {
        // The limit's signal would end the process; ignored, the write comes up short.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both set, so the process cannot raise the limit again; this is
        // one reason the squeeze runs in a child.
        const rlimit limit{FileSizeLimit, FileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return {SetUpFailed, "setrlimit", 0};
    }
    // Only EInOutError is caught; any other exception leaves Attempt.
    try {
        CopySegments(plan, {});
    } catch (const EInOutError& error) {
        outcome.code = error.ErrorCode();
        outcome.message = error.what();
    }
    // The fillers must be closed before counting, or they would show up in descriptorsLeft.
    for (const int fd : fillers)
        ::close(fd);
    outcome.descriptorsLeft = CountOpenDescriptors() - before;
    return outcome;
}

// The expected error's number if the child met it with the message given, with no
// file left open; one of the codes above otherwise.
int CodeInChild(const JoinPlan& plan, Run run, const std::string& message) {
    // With Run::Unprivileged the child runs as a user whose file modes are enforced, so the
    // permission rows can be denied at all.
    return test::InChildProcess(
        [&] {
            const Outcome outcome = Attempt(plan, run);
            // The leak is checked before the message, so a failure that leaks reports LeftOpen
            // even when its message is right.
            if (outcome.code != NoError && outcome.descriptorsLeft != 0)
                return LeftOpen;
            if (outcome.code != NoError && outcome.message != message)
                return OtherMessage;
            // With no error the code is still NoError, so the parent sees 252 rather than a match.
            return outcome.code;
        },
        run == Run::Unprivileged);
}

struct FailureCase {
    // Used as the test's name suffix and by PrintTo.
    const char* name;
    // Spoils the fixture's plan: inputs a.hpt and b.hpt of two records each.
    std::function<void(const test::TempDir&, JoinPlan&)> spoil;
    Run run;
    // The expected ErrorCode() of the thrown EInOutError.
    int code;
    // The expected what() text.
    std::string message;
};

// Adds the FailureCase parameter to the copier fixture, which provides dir, Segment and PlanFor.
class CopyFailureTest : public CopierTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CopyFailureTest, EndsWithTheErrorAndClosesEverything) {
    Segment("a.hpt", 2);
    Segment("b.hpt", 2);
    JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
    // The spoiling runs in the test process, before any child is started, so files, links and
    // modes are already in place when the copy runs.
    GetParam().spoil(dir, plan);
    const auto& row = GetParam();
    // In process, code, message and leak are checked separately; a child can only return one
    // number, which CodeInChild has already folded.
    if (row.run == Run::InProcess) {
        const Outcome outcome = Attempt(plan, row.run);
        EXPECT_EQ(outcome.code, row.code);
        EXPECT_EQ(outcome.message, row.message);
        EXPECT_EQ(outcome.descriptorsLeft, 0);
    } else {
        // On failure, the streamed legend tells which of the sentinel codes the child returned.
        EXPECT_EQ(CodeInChild(plan, row.run, row.message), row.code)
            << NoError << ": no error, " << LeftOpen << ": file left open, " << OtherMessage
            << ": other message, " << SetUpFailed << ": limit not set, 124: other exception";
    }
}

void Replace(std::string& path, const std::string& by) {
    path = by;
}

// The expected what() texts shared by several rows; the looping-link row builds its own.
const std::string NotFound = "File not found";
const std::string InvalidName = "Invalid filename";
const std::string TooMany = "Too many open files";
const std::string Denied = "File access denied";
const std::string BeyondEnd = "Read beyond end of file";
const std::string DiskFull = "Disk full";

using Dir = const test::TempDir&;

// Each row spoils the two-input plan, names the squeeze to run under, and gives the expected code
// and message; the last lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyFailureTest,
    ::testing::Values(
        FailureCase{"InputMissing",
                    [](Dir d, JoinPlan& p) { Replace(p.JoinInputs[1], d.File("missing.hpt")); },
                    Run::InProcess, 2, NotFound},
        FailureCase{"InputFolderMissing",
                    [](Dir d, JoinPlan& p) { Replace(p.JoinInputs[0], d.File("gone/a.hpt")); },
                    Run::InProcess, 3, InvalidName},
        FailureCase{"InputUnderAFile",
                    [](Dir d, JoinPlan& p) { Replace(p.JoinInputs[1], d.File("a.hpt/b.hpt")); },
                    Run::InProcess, 3, InvalidName},
        FailureCase{"InputPathEmpty", [](Dir, JoinPlan& p) { Replace(p.JoinInputs[1], ""); },
                    Run::InProcess, 3, InvalidName},
        FailureCase{"OutputFolderMissing",
                    [](Dir d, JoinPlan& p) { Replace(p.OutputPath, d.File("gone/out.hpt")); },
                    Run::InProcess, 3, InvalidName},
        FailureCase{"OutputNameTooLong",
                    [](Dir d, JoinPlan& p) {
                        // A single name of 300 bytes is longer than common file systems allow, so
                        // the output path is rejected as a name.
                        Replace(p.OutputPath, d.File(std::string(300, 'n') + ".hpt"));
                    },
                    Run::InProcess, 3, InvalidName},
        FailureCase{"OutputPathEmpty", [](Dir, JoinPlan& p) { Replace(p.OutputPath, ""); },
                    Run::InProcess, 3, InvalidName},
        FailureCase{"OutputIsAFolder",
                    [](Dir, JoinPlan& p) { std::filesystem::create_directory(p.OutputPath); },
                    Run::InProcess, 5, Denied},
        FailureCase{"OutputReadOnly",
                    [](Dir d, JoinPlan& p) {
                        // The output already exists. Once the folder belongs to the unprivileged
                        // user and the file is owner-read only, opening it for writing is denied.
                        test::WriteFile(p.OutputPath, "old");
                        test::GiveToUnprivilegedUser(d.Path());
                        std::filesystem::permissions(p.OutputPath,
                                                     std::filesystem::perms::owner_read);
                    },
                    Run::Unprivileged, 5, Denied},
        FailureCase{"OutputFolderNotWritable",
                    [](Dir d, JoinPlan& p) {
                        // The folder stays readable and searchable but not writable, so the output
                        // cannot be created inside it.
                        std::filesystem::create_directory(d.File("Combined"));
                        Replace(p.OutputPath, d.File("Combined/a-combined-02.hpt"));
                        test::GiveToUnprivilegedUser(d.Path());
                        std::filesystem::permissions(d.File("Combined"),
                                                     std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
                    },
                    Run::Unprivileged, 5, Denied},
        FailureCase{"InputNotReadable",
                    [](Dir d, JoinPlan& p) {
                        // A write-only input cannot be opened for reading by its unprivileged
                        // owner.
                        test::GiveToUnprivilegedUser(d.Path());
                        std::filesystem::permissions(p.JoinInputs[1],
                                                     std::filesystem::perms::owner_write);
                    },
                    Run::Unprivileged, 5, Denied},
        FailureCase{"InputFolderNotSearchable",
                    [](Dir d, JoinPlan& p) {
                        // The input is moved under a folder that is readable but has no search
                        // bit, so its path cannot be resolved.
                        std::filesystem::create_directory(d.File("pass"));
                        std::filesystem::rename(p.JoinInputs[1], d.File("pass/b.hpt"));
                        Replace(p.JoinInputs[1], d.File("pass/b.hpt"));
                        test::GiveToUnprivilegedUser(d.Path());
                        std::filesystem::permissions(d.File("pass"),
                                                     std::filesystem::perms::owner_read);
                    },
                    Run::Unprivileged, 5, Denied},
        FailureCase{"InputIsAFolder",
                    [](Dir d, JoinPlan& p) {
                        // A folder given as an input is expected to be denied with code 5, like a
                        // file that cannot be opened.
                        std::filesystem::create_directory(d.File("folder.hpt"));
                        Replace(p.JoinInputs[1], d.File("folder.hpt"));
                    },
                    Run::InProcess, 5, Denied},
        FailureCase{"TooManyFilesToCreateOutput", [](Dir, JoinPlan&) {}, Run::NoFreeDescriptor, 4,
                    TooMany},
        FailureCase{"TooManyFilesToOpenInput", [](Dir, JoinPlan&) {}, Run::OneFreeDescriptor, 4,
                    TooMany},
        FailureCase{"InputEndsInPartialRecord",
                    [](Dir, JoinPlan& p) { test::MakeSegment(p.JoinInputs[1], 2, 9, 1); },
                    Run::InProcess, 100, BeyondEnd},
        FailureCase{"ShortWrite", [](Dir, JoinPlan&) {}, Run::OutputSizeLimit, 101, DiskFull},
        FailureCase{"NoSpaceOnDevice", [](Dir, JoinPlan& p) { Replace(p.OutputPath, "/dev/full"); },
                    Run::InProcess, 101, DiskFull},
        FailureCase{"InputLinkLoops",
                    [](Dir d, JoinPlan& p) {
                        // A link that points to itself makes opening fail with ELOOP; the row
                        // expects the raw errno and a message of the form "I/O error " followed by
                        // its number.
                        std::filesystem::create_symlink("loop.hpt", d.File("loop.hpt"));
                        Replace(p.JoinInputs[1], d.File("loop.hpt"));
                    },
                    Run::InProcess, ELOOP, "I/O error " + std::to_string(ELOOP)}),
    [](const auto& row) { return std::string(row.param.name); });

// The limit lets 500 bytes of the fourth record through: they are cut off again, and the
// three whole records before them stay.
TEST_F(CopierTest, ShortWriteKeepsTheWholeRecordsBeforeIt) {
    const std::string a = Segment("a.hpt", 2);
    const std::string b = Segment("b.hpt", 2);
    const JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
    // The output size limit lets a's two records and b's first through; the 500 bytes of b's
    // second record are expected to be cut away again.
    ASSERT_EQ(CodeInChild(plan, Run::OutputSizeLimit, "Disk full"), 101);
    // Exactly 3 * Record bytes: all of a plus the first record of b.
    EXPECT_TRUE(test::ReadFile(plan.OutputPath) == a + b.substr(0, Record));
}

// With one free descriptor, the output is created and the first input cannot be opened.
TEST_F(CopierTest, TooManyFilesForAnInputLeavesTheOutputCreated) {
    Segment("a.hpt", 1);
    Segment("b.hpt", 1);
    const JoinPlan plan = PlanFor({"a.hpt", "b.hpt"});
    ASSERT_EQ(CodeInChild(plan, Run::OneFreeDescriptor, "Too many open files"), 4);
    EXPECT_TRUE(FileExists(plan.OutputPath));
    // The output exists but is empty, since no input was read.
    EXPECT_EQ(std::filesystem::file_size(plan.OutputPath), 0u);
}

} // namespace
} // namespace tavrel
