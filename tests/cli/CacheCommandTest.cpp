// The report cache as the tool's user meets it: a cache in trouble is a warning, never a
// failure, and two runs at once share it.
#include "tests/cli/Segments.h"
#include "tests/cli/ToolProcess.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

// A folder of a clean pass and one with a gap (exit status 3), and a cache home.
class CacheCommand : public ::testing::Test {
protected:
    CacheCommand() {
        fs::create_directory(Data());
        WritePass({InData("a1.hpt"), InData("a2.hpt"), InData("a3.hpt")});
        const frames::UtcMillis later = PassStart() + 3'600'000;
        WriteSegment(InData("b1.hpt"), PassSegment(0, later, 13));
        WriteSegment(InData("b2.hpt"), PassSegment(2, later, 13));
    }
    std::string Data() const { return dir_.File("data"); }
    std::string InData(const std::string& name) const { return Data() + "/" + name; }
    std::string CacheHome() const { return dir_.File("cache"); }
    std::string Store() const { return CacheHome() + "/tavrel/segments.sqlite3"; }

    ToolResult Passes(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> args{"passes", "--json"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(Data());
        return RunTool({args, {}, {"XDG_CACHE_HOME=" + CacheHome()}});
    }

    TempDir dir_;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Whatever state the cache is in, the answer and the exit status are those of a run
// without it; trouble is told once, as a warning.
TEST_F(CacheCommand, ACacheInTroubleIsOneWarningNeverAFailure) {
    const ToolResult truth = Passes({"--no-cache"});
    ASSERT_EQ(truth.status, 3) << truth.err;
    struct Trouble {
        const char* name;
        std::function<void()> make;
        const char* said; // in the warning
        bool rebuilt;     // set aside and built anew: the next run has no warning
    };
    const std::vector<Trouble> troubles{
        {"damaged",
         [&] {
             fs::create_directories(CacheHome() + "/tavrel");
             WriteFile(Store(), std::string(8192, 'x'));
         },
         "is damaged or unreadable", true},
        {"cut short",
         [&] {
             Passes();
             const std::string whole = ReadFile(Store());
             fs::remove(Store() + "-wal");
             fs::remove(Store() + "-shm");
             WriteFile(Store(), whole.substr(0, whole.size() / 2));
         },
         "is damaged or unreadable", true},
        {"its folder is a file",
         [&] {
             fs::create_directories(CacheHome());
             WriteFile(CacheHome() + "/tavrel", "");
         },
         "cannot be used", false},
    };
    for (const auto& trouble : troubles) {
        SCOPED_TRACE(trouble.name);
        fs::remove_all(CacheHome());
        trouble.make();
        const ToolResult result = Passes();
        EXPECT_EQ(result.status, truth.status);
        EXPECT_EQ(result.out, truth.out);
        const auto lines = Lines(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_TRUE(lines[0].starts_with("tavrel-join: warning: the report cache ")) << lines[0];
        EXPECT_NE(lines[0].find(trouble.said), std::string::npos) << lines[0];

        const ToolResult next = Passes();
        EXPECT_EQ(next.out, truth.out);
        EXPECT_EQ(next.err.empty(), trouble.rebuilt) << next.err;
        if (trouble.rebuilt) {
            bool setAside = false;
            for (const auto& entry : fs::directory_iterator(CacheHome() + "/tavrel"))
                setAside = setAside || entry.path().filename().string().starts_with(
                                           "segments.sqlite3.damaged-");
            EXPECT_TRUE(setAside);
        }
    }
}

// A cron run over a watcher: runs that fill one cache at once all succeed with the right
// answer and no warning.
TEST_F(CacheCommand, RunsAtOnceShareTheCache) {
    for (int i = 0; i < 12; ++i)
        WritePass({InData("c" + std::to_string(i) + ".hpt")},
                  PassStart() + 7'200'000 + frames::UtcMillis{i} * 600'000);
    const ToolResult truth = Passes({"--no-cache"});
    for (const bool cacheFilled : {false, true}) {
        SCOPED_TRACE(cacheFilled ? "cache filled" : "no cache yet");
        std::vector<std::unique_ptr<ToolProcess>> runs;
        for (int i = 0; i < 4; ++i)
            runs.push_back(std::make_unique<ToolProcess>(
                ToolCall{{"passes", "--json", Data()}, {}, {"XDG_CACHE_HOME=" + CacheHome()}}));
        for (auto& run : runs) {
            const ToolResult result = run->Finish();
            EXPECT_EQ(result.status, truth.status);
            EXPECT_EQ(result.out, truth.out);
            EXPECT_EQ(result.err, "");
        }
    }
}

} // namespace
} // namespace tavrel::test
