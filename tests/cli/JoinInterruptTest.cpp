#include "tests/cli/Segments.h"
#include "tests/cli/ToolProcess.h"
#include "tests/support/TestFiles.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// The file the tool writes into `folder`, found through its open descriptors: a name in
// the folder, or an unnamed file there ("folder/#123 (deleted)").
struct Written {
    bool found = false;
    bool unnamed = false;
};

// Waits until the tool `pid` writes a file into `folder` that holds at least `bytes`.
Written OutputReaches(pid_t pid, const std::string& folder, std::uintmax_t bytes) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(fds, ignored)) {
            const std::string target = fs::read_symlink(entry.path(), ignored).string();
            struct stat st {};
            if (target.starts_with(folder + "/") && ::stat(entry.path().c_str(), &st) == 0 &&
                S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) >= bytes)
                return {true, target.ends_with(" (deleted)")};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

bool MakesUnnamedFiles(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The second segment is a pipe the test feeds: the copy is stopped where the test wants,
// part of the way into it, with the first segment already written.
class JoinInterrupt : public ::testing::Test {
protected:
    JoinInterrupt() {
        fs::create_directory(Out());
        first_ = WritePass({dir_.File("a.hpt")})[0];
        pipe_ = dir_.File("b.hpt");
        EXPECT_EQ(::mkfifo(pipe_.c_str(), 0600), 0);
    }
    ~JoinInterrupt() override {
        if (writer_ >= 0)
            ::close(writer_);
    }
    std::string Out() const { return dir_.File("out"); }

    // Starts the join and feeds ten whole records of the second segment: the copy writes
    // them, then waits for more. Returns what the tool's descriptors show of the file.
    Written StartMidCopy(ToolProcess& tool) {
        writer_ = OpenPipeWriter(pipe_);
        EXPECT_GE(writer_, 0);
        const auto segment = MakeSegment(PassSegment(1));
        const std::string part(segment.begin(), segment.begin() + 10 * 13864);
        EXPECT_EQ(::write(writer_, part.data(), part.size()), static_cast<ssize_t>(part.size()));
        return OutputReaches(tool.Pid(), Out(), fs::file_size(first_) + part.size());
    }

    TempDir dir_;
    std::string first_;
    std::string pipe_;
    int writer_ = -1;
};

TEST_F(JoinInterrupt, SignalInMidCopyGivesUpTheUnfinishedFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        WriteFile(dir_.File("out/a-combined-02.hpt"), "older");
        ToolProcess tool({{"join", "--no-check", "--force", "-o", Out(), first_, pipe_}});
        ASSERT_TRUE(StartMidCopy(tool).found);
        tool.Signal(signal);
        const ToolResult result = tool.Finish();
        ::close(std::exchange(writer_, -1));
        EXPECT_EQ(result.signal, signal) << result.status << result.err;
        EXPECT_NE(result.err.find("the unfinished combined file was removed"), std::string::npos)
            << result.err;
        EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"a-combined-02.hpt"});
        EXPECT_EQ(ReadFile(dir_.File("out/a-combined-02.hpt")), "older");
    }
}

// SIGKILL, the OOM killer or a power cut leave no chance to clean up: the file being
// written has no name, so there is nothing to clean.
TEST_F(JoinInterrupt, KilledJoinLeavesNothingBehind) {
    if (!MakesUnnamedFiles(Out()))
        GTEST_SKIP() << "the file system of " << Out() << " makes no unnamed files";
    ToolProcess tool({{"join", "--no-check", "-o", Out(), first_, pipe_}});
    const Written written = StartMidCopy(tool);
    ASSERT_TRUE(written.found);
    EXPECT_TRUE(written.unnamed);
    EXPECT_TRUE(NamesIn(Out()).empty());
    tool.Signal(SIGKILL);
    const ToolResult result = tool.Finish();
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_TRUE(NamesIn(Out()).empty());
}

} // namespace
} // namespace tavrel::test
