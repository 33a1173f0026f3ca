// The report cache under the commands, run in the test's own process so that the files
// each command opens and reads are seen (tests/support/RecordedCalls.h).
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "tests/cli/Segments.h"
#include "tests/support/RecordedCalls.h"
#include "tests/support/TestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

// A folder of a clean pass of three segments and a pass of two with a gap between them,
// and a cache of the test's own.
class ReportCacheTest : public ::testing::Test {
protected:
    ReportCacheTest() {
        ::setenv("XDG_CACHE_HOME", cache_.Path().c_str(), 1);
        fs::create_directory(Data());
        clean_ = WritePass({InData("a1.hpt"), InData("a2.hpt"), InData("a3.hpt")});
        const frames::UtcMillis later = PassStart() + 3'600'000;
        WriteSegment(InData("b1.hpt"), PassSegment(0, later, 13));
        WriteSegment(InData("b2.hpt"), PassSegment(2, later, 13));
        gapped_ = {InData("b1.hpt"), InData("b2.hpt")};
    }
    ~ReportCacheTest() override { ::unsetenv("XDG_CACHE_HOME"); }

    std::string Data() const { return dir_.File("data"); }
    std::string InData(const std::string& name) const { return Data() + "/" + name; }
    Names AllSegments() const {
        Names all(clean_.begin(), clean_.end());
        all.insert(gapped_.begin(), gapped_.end());
        return all;
    }

    // What a command printed and returned, and the segments it opened and read.
    struct Run {
        int status = -1;
        std::string out;
        std::string err;
        Names opened;
        Names read;
    };
    static Run Measure(const std::function<int()>& command) {
        Run run;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        {
            const FileUse use;
            try {
                run.status = command();
            } catch (const cli::CommandError& error) {
                // As the tool's main says it.
                run.status = error.Status();
                std::fprintf(stderr, "tavrel-join: %s\n", error.what());
            }
            for (const auto& path : use.Opened())
                if (path.ends_with(".hpt"))
                    run.opened.insert(path);
            for (const auto& path : use.Read())
                if (path.ends_with(".hpt"))
                    run.read.insert(path);
        }
        run.out = ::testing::internal::GetCapturedStdout();
        run.err = ::testing::internal::GetCapturedStderr();
        return run;
    }

    TempDir dir_;
    TempDir cache_;
    std::vector<std::string> clean_;
    std::vector<std::string> gapped_;
};

cli::PassesOptions Passes(const std::string& folder, bool noCache = false, bool json = false) {
    cli::PassesOptions options;
    options.json = json;
    options.noCache = noCache;
    options.folder = folder;
    return options;
}

cli::InspectOptions Inspect(const std::vector<std::string>& segments, bool noCache = false,
                            std::optional<int> year = std::nullopt, bool json = false) {
    cli::InspectOptions options;
    options.json = json;
    options.noCache = noCache;
    options.year = year;
    options.segments = segments;
    return options;
}

struct CommandCase {
    const char* name;
    std::function<int(bool noCache)> run;
};

// Each command that inspects, as a test case runs it over the folder's segments.
std::vector<CommandCase> Commands(const std::vector<std::string>& segments, std::string folder) {
    return {
        {"passes", [folder](bool noCache) { return cli::RunPasses(Passes(folder, noCache)); }},
        {"passes --json",
         [folder](bool noCache) { return cli::RunPasses(Passes(folder, noCache, true)); }},
        {"inspect",
         [segments](bool noCache) { return cli::RunInspect(Inspect(segments, noCache)); }},
        {"inspect --year 2026",
         [segments](bool noCache) { return cli::RunInspect(Inspect(segments, noCache, 2026)); }},
    };
}

TEST_F(ReportCacheTest, ARerunReadsNoSegmentAndGivesTheSameAnswer) {
    const Names names = AllSegments();
    const std::vector<std::string> all(names.begin(), names.end());
    for (const auto& command : Commands(all, Data())) {
        SCOPED_TRACE(command.name);
        fs::remove_all(cache_.Path() + "/tavrel");
        const Run first = Measure([&] { return command.run(false); });
        EXPECT_EQ(first.read, AllSegments());
        EXPECT_EQ(first.status, 3); // the gap
        EXPECT_EQ(first.err.find("warning"), std::string::npos) << first.err;

        const Run again = Measure([&] { return command.run(false); });
        EXPECT_EQ(again.opened, Names{});
        EXPECT_EQ(again.read, Names{});
        EXPECT_EQ(again.out, first.out);
        EXPECT_EQ(again.status, first.status);

        const Run without = Measure([&] { return command.run(true); });
        EXPECT_EQ(without.read, AllSegments());
        EXPECT_EQ(without.out, first.out);
    }
}

// The check before a join takes the reports kept: a pass refused for its gap is refused
// again without a segment read.
TEST_F(ReportCacheTest, JoinsCheckTakesTheKeptReports) {
    const auto join = [&] {
        cli::JoinOptions options;
        options.outputDir = Data();
        options.segments = gapped_;
        return cli::RunJoin(options);
    };
    const Run first = Measure(join);
    EXPECT_EQ(first.status, 3) << first.err;
    EXPECT_EQ(first.read, Names(gapped_.begin(), gapped_.end()));
    const Run again = Measure(join);
    EXPECT_EQ(again.status, 3);
    EXPECT_EQ(again.err, first.err);
    EXPECT_EQ(again.opened, Names(gapped_.begin(), gapped_.end())); // opened once, to copy
    EXPECT_EQ(again.read, Names{});
}

// A file changed in any way is read again, the others not; the answer is that of the
// file as it is now.
TEST_F(ReportCacheTest, AChangedSegmentIsReadAgain) {
    struct Change {
        const char* name;
        std::function<void(const std::string&)> apply;
    };
    const std::vector<Change> changes{
        {"rewritten whole, time set back",
         [](const std::string& path) {
             struct stat before {};
             ::stat(path.c_str(), &before);
             SegmentSpec spec = PassSegment(1);
             spec.badTimeCodes = {10};
             WriteSegment(path, spec);
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         }},
        {"grown", [](const std::string& path) { WriteFile(path, ReadFile(path) + "torn"); }},
        {"replaced by another file",
         [](const std::string& path) {
             SegmentSpec spec = PassSegment(1);
             spec.repeated = {5};
             WriteSegment(path + ".new", spec);
             fs::rename(path + ".new", path);
         }},
    };
    const auto passes = [&] { return cli::RunPasses(Passes(Data())); };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        WritePass(clean_);
        Measure(passes);
        change.apply(clean_[1]);
        const Run again = Measure(passes);
        EXPECT_EQ(again.read, Names{clean_[1]});
        const Run truth = Measure([&] { return cli::RunPasses(Passes(Data(), true)); });
        EXPECT_EQ(again.out, truth.out);
        EXPECT_EQ(again.status, truth.status);
    }
}

// The year given to a file's first frame is part of what its report says: another year is
// another report, each kept.
TEST_F(ReportCacheTest, EachYearGivenHasItsOwnReport) {
    const auto inspect = [&](int year) {
        return Measure([&] { return cli::RunInspect(Inspect(clean_, false, year, true)); });
    };
    const Run in2026 = inspect(2026);
    const Run in2024 = inspect(2024);
    EXPECT_NE(in2024.out, in2026.out);
    EXPECT_EQ(in2024.read, Names(clean_.begin(), clean_.end()));
    const Run again2026 = inspect(2026);
    const Run again2024 = inspect(2024);
    EXPECT_EQ(again2026.out, in2026.out);
    EXPECT_EQ(again2024.out, in2024.out);
    EXPECT_EQ(again2026.read, Names{});
    EXPECT_EQ(again2024.read, Names{});
}

} // namespace
} // namespace tavrel::test
