// A merge given up in the tool's own process: a signal after the new file was opened, and
// the process killed outright once the file is complete but has no name yet.
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "tests/cli/Segments.h"
#include "tests/support/RecordedCalls.h"
#include "tests/support/TestFiles.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class MergeSignal : public ::testing::Test {
protected:
    MergeSignal() {
        fs::create_directory(Out());
        SegmentSpec second = PassSegment(0);
        second.firstFrame = 40;
        WriteSegment(dir_.File("a.hpt"), PassSegment(0));
        WriteSegment(dir_.File("b.hpt"), second);
    }
    std::string Out() const { return dir_.File("out"); }

    cli::MergeOptions Options(bool force) const {
        cli::MergeOptions options;
        options.outputDir = Out();
        options.force = force;
        options.segments = {dir_.File("a.hpt"), dir_.File("b.hpt")};
        return options;
    }

    bool MakesUnnamedFiles() const {
        const int fd = ::open(Out().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    TempDir dir_;
};

TEST_F(MergeSignal, SignalInMidCopyGivesUpTheUnfinishedFile) {
    if (!MakesUnnamedFiles())
        GTEST_SKIP() << "the file system of " << Out() << " makes no unnamed files";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        WriteFile(Out() + "/a-merged-02.hpt", "older");
        const SignalInCall amid("open unnamed", signal);
        ::testing::internal::CaptureStdout();
        try {
            cli::RunMerge(Options(true));
            ADD_FAILURE() << "the signal was lost";
        } catch (const cli::Interrupted& interrupted) {
            EXPECT_EQ(interrupted.Signal(), signal);
            EXPECT_STREQ(interrupted.what(), cli::CopyInterrupted);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(NamesIn(Out()), Names{"a-merged-02.hpt"});
        EXPECT_EQ(ReadFile(Out() + "/a-merged-02.hpt"), "older");
    }
}

// SIGKILL, the out-of-memory killer or a power cut leave no chance to clean up: until it is
// complete and flushed, the file has no name, so there is nothing to clean.
TEST_F(MergeSignal, KilledMergeLeavesNothingBehind) {
    if (!MakesUnnamedFiles())
        GTEST_SKIP() << "the file system of " << Out() << " makes no unnamed files";
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::freopen("/dev/null", "w", stdout);
        ::freopen("/dev/null", "w", stderr);
        const SignalInCall kill("fsync file", SIGKILL);
        try {
            cli::RunMerge(Options(false));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_TRUE(NamesIn(Out()).empty());
}

} // namespace
} // namespace tavrel::test
