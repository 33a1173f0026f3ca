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

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// Waits until a hidden temporary file in `folder` holds at least `bytes`.
bool TemporaryFileReaches(const std::string& folder, std::uintmax_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::error_code ignored;
            if (entry.path().filename().string().starts_with(".") &&
                fs::file_size(entry.path(), ignored) >= bytes)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The second segment is a pipe the test feeds: the copy is stopped where the test wants,
// part of the way into it, with the first segment already written.
TEST(JoinInterrupt, SignalInMidCopyRemovesTheTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        fs::create_directory(dir.File("out"));
        const auto first = WritePass({dir.File("a.hpt")});
        const std::string pipe = dir.File("b.hpt");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        WriteFile(dir.File("out/a-combined-02.hpt"), "older");

        ToolProcess tool(
            {{"join", "--no-check", "--force", "-o", dir.File("out"), first[0], pipe}});
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        // Ten whole records of a segment: the copy writes them, then waits for more.
        const auto segment = MakeSegment(PassSegment(1));
        const std::string half(segment.begin(), segment.begin() + 10 * 13864);
        ASSERT_EQ(::write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
        const auto firstSize = fs::file_size(first[0]);
        ASSERT_TRUE(TemporaryFileReaches(dir.File("out"), firstSize + half.size()));

        tool.Signal(signal);
        const ToolResult result = tool.Finish();
        ::close(writer);
        EXPECT_EQ(result.signal, signal) << result.status << result.err;
        EXPECT_EQ(NamesIn(dir.File("out")), std::vector<std::string>{"a-combined-02.hpt"});
        EXPECT_EQ(ReadFile(dir.File("out/a-combined-02.hpt")), "older");
    }
}

} // namespace
} // namespace tavrel::test
