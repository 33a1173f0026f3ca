// tavrel-join watch run as a process on a folder that segments arrive in. Times are
// generous: every check that something has not happened yet is made at a moment the
// watcher could not yet have done it, whatever the load.
#include "tests/cli/Segments.h"
#include "tests/cli/ToolProcess.h"
#include "tests/support/TestFiles.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using nlohmann::json;

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(start); });
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.starts_with(start); }));
}

// The watcher running, its standard output in a file the test reads as it grows.
class RunningWatch final {
public:
    RunningWatch(const TempDir& dir, std::vector<std::string> args)
        : out_(dir.File("watch-" + std::to_string(++runs_) + ".out")) {
        WriteFile(out_, "");
        args.insert(args.begin(), "watch");
        ToolCall call(args);
        call.stdoutPath = out_;
        call.timeoutSeconds = 120;
        process_ = std::make_unique<ToolProcess>(call);
        // Started when it says so: changes after this are seen.
        EXPECT_TRUE(WaitFor([](const auto& lines) {
            return Has(lines, "watching: ") || Has(lines, R"({"event":"watching")");
        })) << Output();
    }

    std::string Output() const { return ReadFile(out_); }
    std::vector<std::string> Lines() const { return LinesOf(Output()); }
    pid_t Pid() const { return process_->Pid(); }

    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                 std::chrono::seconds limit = 30s) const {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (done(Lines()))
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return done(Lines());
    }
    bool WaitForLine(const std::string& start, std::size_t count = 1) const {
        return WaitFor([&](const auto& lines) { return Count(lines, start) >= count; });
    }

    ToolResult Stop(int signal = SIGTERM) {
        process_->Signal(signal);
        return Finish();
    }
    // Waits for the watcher to end by itself.
    ToolResult Finish() {
        ToolResult result = process_->Finish();
        result.out = Output();
        return result;
    }

private:
    static inline int runs_ = 0;
    std::string out_;
    std::unique_ptr<ToolProcess> process_;
};

class WatchCommand : public ::testing::Test, protected ToolFolders {};

// Writes a segment as a recorder does: a chunk at a time, the file open all along;
// returns the moment the last chunk was written.
Clock::time_point Record(
    const std::string& path, const SegmentSpec& spec, std::size_t chunk,
    std::chrono::milliseconds pause, const std::function<void()>& betweenChunks = [] {}) {
    const auto bytes = MakeSegment(spec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    Clock::time_point last;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::size_t size = std::min(chunk, bytes.size() - at);
        EXPECT_EQ(::write(fd, bytes.data() + at, size), static_cast<ssize_t>(size));
        last = Clock::now();
        betweenChunks();
        std::this_thread::sleep_for(pause);
    }
    ::close(fd);
    return Clock::now();
}

// A pass written as a recorder writes it is joined once it has settled and not before:
// while a segment grows, while the next one is too short to tell, nor within the settle
// time after the last write.
TEST_F(WatchCommand, JoinsAPassOnceItHasSettledAndNotBefore) {
    constexpr auto Settle = 3s;
    RunningWatch watch(dir_, {"--settle", "3", "-o", Out(), Data()});
    const std::string combined = InOut("p1-combined-02.hpt");
    // Not there, checked after the moment the watcher could have joined at the earliest.
    Clock::time_point lastChange = Clock::now();
    const auto notYet = [&] {
        const bool exists = fs::exists(combined);
        if (Clock::now() < lastChange + Settle) {
            EXPECT_FALSE(exists) << "joined before the pass settled";
        }
    };
    // 60 records in chunks of 4.6 records: the first chunk has no whole record.
    lastChange = Record(InData("p1.hpt"), PassSegment(0), 64'000, 200ms, notYet);
    lastChange = Clock::now();
    std::this_thread::sleep_for(1s);
    notYet();
    lastChange = Record(InData("p2.hpt"), PassSegment(1), 64'000, 200ms, notYet);
    while (Clock::now() < lastChange + Settle - 200ms) {
        notYet();
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(watch.WaitForLine("joined: ")) << watch.Output();
    EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated({InData("p1.hpt"), InData("p2.hpt")})));
    // Quiet afterwards: joined once.
    std::this_thread::sleep_for(2s);
    const ToolResult result = watch.Stop();
    EXPECT_EQ(result.status, 0) << result.err;
    const auto lines = LinesOf(result.out);
    EXPECT_EQ(Count(lines, "seen: NOAA-19 pass 2026-12-11 14:02:11"), 1u) << result.out;
    EXPECT_EQ(Count(lines, "settled: "), 1u) << result.out;
    EXPECT_EQ(Count(lines, "joined: NOAA-19 pass 2026-12-11 14:02:11 to 14:02:31 (p1.hpt, "
                           "2 segments): " +
                               combined + ", 120 records"),
              1u)
        << result.out;
    EXPECT_EQ(lines.back(), "stopped: by SIGTERM");
    EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"p1-combined-02.hpt"});
}

// Passes that settled before the watcher started are handled at once, not after the
// settle time; one still written waits for it. Restarted, the watcher leaves alone what it
// wrote before.
TEST_F(WatchCommand, HandlesSettledPassesAtStartAndEachPassOnceAcrossRestarts) {
    const auto old = WritePass({InData("a1.hpt"), InData("a2.hpt")});
    const auto fresh = WritePass({InData("b1.hpt"), InData("b2.hpt")}, PassStart() + 3'600'000);
    for (const auto& path : fresh)
        fs::last_write_time(path, fs::file_time_type::clock::now());
    const auto started = Clock::now();
    {
        RunningWatch watch(dir_, {"--settle", "60", "-o", Out(), Data()});
        ASSERT_TRUE(watch.WaitForLine("joined: ")) << watch.Output();
        std::this_thread::sleep_for(1s);
        const ToolResult result = watch.Stop();
        EXPECT_EQ(result.status, 0);
        if (Clock::now() < started + 60s) {
            EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"a1-combined-02.hpt"});
        }
        EXPECT_EQ(Count(LinesOf(result.out), "seen: "), 2u) << result.out;
        EXPECT_EQ(Count(LinesOf(result.out), "settled: "), 1u) << result.out;
    }
    EXPECT_TRUE(SameBytes(ReadFile(InOut("a1-combined-02.hpt")), Concatenated(old)));
    const auto written = fs::last_write_time(InOut("a1-combined-02.hpt"));

    // The fresh pass has settled meanwhile (its files are older than the settle time).
    RunningWatch again(dir_, {"--settle", "1", "-o", Out(), Data()});
    ASSERT_TRUE(again.WaitForLine("joined: ")) << again.Output();
    ASSERT_TRUE(again.WaitForLine("left alone: ")) << again.Output();
    const ToolResult result = again.Stop();
    const auto lines = LinesOf(result.out);
    EXPECT_TRUE(Has(lines, "left alone: NOAA-19 pass 2026-12-11 14:02:11 to 14:02:31 (a1.hpt, 2 "
                           "segments): output exists: " +
                               InOut("a1-combined-02.hpt")))
        << result.out;
    EXPECT_TRUE(Has(lines, "joined: NOAA-19 pass 2026-12-11 15:02:11")) << result.out;
    EXPECT_EQ(NamesIn(Out()),
              (std::vector<std::string>{"a1-combined-02.hpt", "b1-combined-02.hpt"}));
    EXPECT_EQ(fs::last_write_time(InOut("a1-combined-02.hpt")), written);
    EXPECT_TRUE(SameBytes(ReadFile(InOut("b1-combined-02.hpt")), Concatenated(fresh)));
}

// A pass that cannot be written is reported once and the watcher goes on with the next; it
// is tried again when one of its segments changes, not before.
TEST_F(WatchCommand, AFailedJoinIsReportedOnceAndRetriedOnlyWhenItsSegmentsChange) {
    const auto blocked = WritePass({InData("a1.hpt"), InData("a2.hpt")});
    const auto next = WritePass({InData("b1.hpt"), InData("b2.hpt")}, PassStart() + 3'600'000);
    fs::create_directory(InOut("a1-combined-02.hpt"));
    RunningWatch watch(dir_, {"--settle", "1", "-o", Out(), Data()});
    ASSERT_TRUE(watch.WaitForLine("joined: ")) << watch.Output();
    ASSERT_TRUE(watch.WaitForLine("failed: ")) << watch.Output();
    EXPECT_TRUE(Has(watch.Lines(), "failed: NOAA-19 pass 2026-12-11 14:02:11 to 14:02:31 (a1.hpt, "
                                   "2 segments): " +
                                       InOut("a1-combined-02.hpt") + " is taken by a folder"))
        << watch.Output();
    EXPECT_TRUE(SameBytes(ReadFile(InOut("b1-combined-02.hpt")), Concatenated(next)));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Count(watch.Lines(), "failed: "), 1u) << watch.Output();
    EXPECT_EQ(Count(watch.Lines(), "settled: "), 2u) << watch.Output();

    fs::remove(InOut("a1-combined-02.hpt"));
    ::utimensat(AT_FDCWD, blocked[1].c_str(), nullptr, 0); // touched
    ASSERT_TRUE(watch.WaitForLine("joined: ", 2)) << watch.Output();
    EXPECT_TRUE(SameBytes(ReadFile(InOut("a1-combined-02.hpt")), Concatenated(blocked)));
    EXPECT_EQ(watch.Stop().status, 0);
}

// --merge: each pass merged by time, once, as passes --merge would merge it.
TEST_F(WatchCommand, MergesEachPassOnceWithMerge) {
    // Two recordings of one pass that overlap by ten frames.
    SegmentSpec first = PassSegment(0);
    SegmentSpec second = PassSegment(0);
    second.firstFrame = ShortSegment - 10;
    WriteSegment(InData("m1.hpt"), first);
    WriteSegment(InData("m2.hpt"), second);
    for (const char* expected : {"merged: ", "left alone: "}) {
        RunningWatch watch(dir_, {"--merge", "--settle", "1", "-o", Out(), Data()});
        ASSERT_TRUE(watch.WaitForLine(expected)) << watch.Output();
        const ToolResult result = watch.Stop();
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(Has(LinesOf(result.out), std::string(expected) + "NOAA-19 pass")) << result.out;
    }
    EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"m1-merged-02.hpt"});
    EXPECT_EQ(fs::file_size(InOut("m1-merged-02.hpt")),
              static_cast<std::uintmax_t>(2 * ShortSegment - 10) * 13864);
}

// SIGTERM or SIGINT ends the watcher with status 0, whether it waits or joins: the join in
// hand is finished or given up whole, never left in part.
TEST_F(WatchCommand, ASignalEndsItWithZeroAndNothingPartial) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove_all(Data());
        fs::remove_all(Out());
        fs::create_directory(Data());
        fs::create_directory(Out());
        RunningWatch idle(dir_, {"-o", Out(), Data()});
        const ToolResult stopped = idle.Stop(signal);
        EXPECT_EQ(stopped.status, 0) << stopped.err;
        EXPECT_EQ(stopped.signal, 0);

        // A pass big enough that the signal comes while it is joined, most of the time.
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) {
            paths.push_back(InData("big" + std::to_string(i) + ".hpt"));
            SegmentSpec spec;
            spec.frames = 2700;
            spec.start = PassStart() + frames::UtcMillis{i} * 2700 * 1000 / 6;
            spec.firstFrame = 0;
            spec.firstMinorFrame = (i * 2700) % 3 + 1;
            WriteSegment(paths.back(), spec);
        }
        RunningWatch busy(dir_, {"--no-cache", "-o", Out(), Data()});
        ASSERT_TRUE(busy.WaitForLine("settled: ")) << busy.Output();
        const ToolResult result = busy.Stop(signal);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(Has(LinesOf(result.out), "stopped: ")) << result.out;
        for (const std::string& name : NamesIn(Out())) {
            EXPECT_EQ(name, "big0-combined-03.hpt") << "left behind";
            EXPECT_TRUE(SameBytes(ReadFile(InOut(name)), Concatenated(paths)));
        }
    }
}

// While nothing happens the watcher takes no processor time: no polling, no timer.
TEST_F(WatchCommand, UsesNoProcessorTimeWhileQuiet) {
    WritePass({InData("a1.hpt"), InData("a2.hpt")});
    WriteNoise(InData("noise.hpt"), 2);
    RunningWatch watch(dir_, {"--settle", "1", "-o", Out(), Data()});
    ASSERT_TRUE(watch.WaitForLine("joined: ")) << watch.Output();
    const auto cpuSeconds = [&] {
        std::ifstream stat("/proc/" + std::to_string(watch.Pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // Fields after the command's name (in parentheses, which may hold spaces).
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::vector<std::string> field;
        for (std::string value; fields >> value;)
            field.push_back(value);
        // utime and stime: fields 14 and 15 of the line, 12 and 13 after the name.
        return static_cast<double>(std::stoll(field.at(11)) + std::stoll(field.at(12))) /
               static_cast<double>(::sysconf(_SC_CLK_TCK));
    };
    // Each wake from a wait is a voluntary switch: a timer or a poll shows there even when
    // its processor time is too small to see.
    const auto wakes = [&] {
        std::ifstream status("/proc/" + std::to_string(watch.Pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:"))
                return std::stoll(line.substr(line.find(':') + 1));
        return -1LL;
    };
    std::this_thread::sleep_for(1s);
    const double before = cpuSeconds();
    const long long wokenBefore = wakes();
    std::this_thread::sleep_for(3s);
    const double after = cpuSeconds();
    EXPECT_LT(after - before, 0.05) << "seconds of processor time in 3 quiet seconds";
    EXPECT_LE(wakes() - wokenBefore, 1) << "wakes in 3 quiet seconds";
    EXPECT_EQ(watch.Stop().status, 0);
}

// A watched folder missing, no folder, or gone while watched ends the watcher with 2.
TEST_F(WatchCommand, AFolderMissingOrGoneEndsItWithTwo) {
    WriteFile(dir_.File("file.hpt"), "");
    for (const std::string& folder : {dir_.File("missing"), dir_.File("file.hpt")}) {
        const ToolResult result = RunTool({{"watch", "-o", Out(), folder}});
        EXPECT_EQ(result.status, 2) << folder;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("tavrel-join: " + folder + ": ")) << result.err;
    }
    RunningWatch watch(dir_, {"-o", Out(), Data()});
    fs::remove_all(Data());
    const ToolResult gone = watch.Finish();
    EXPECT_EQ(gone.status, 2);
    EXPECT_EQ(gone.err, "tavrel-join: " + Data() +
                            ": the folder watched is gone (removed, moved away or unmounted)\n");
}

// --json: one object a line, each with its event; a joined pass names its file and records.
// --thumbnails: each settled segment without a thumbnail gets one; one there is kept.
TEST_F(WatchCommand, JsonLinesAndThumbnails) {
    const auto pass = WritePass({InData("a1.hpt"), InData("a2.hpt")});
    WriteFile(InData("a2.thumb.jpg"), "the recorder's");
    RunningWatch watch(dir_, {"--json", "--thumbnails", "--settle", "1", "-o", Out(), Data()});
    const auto event = [](const std::string& name) {
        return [name](const std::vector<std::string>& lines) {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return json::parse(line).at("event") == name;
            });
        };
    };
    ASSERT_TRUE(watch.WaitFor(event("joined"))) << watch.Output();
    ASSERT_TRUE(watch.WaitFor(event("thumbnail"))) << watch.Output();
    const ToolResult result = watch.Stop();
    std::vector<std::string> events;
    for (const std::string& line : LinesOf(result.out)) {
        const json object = json::parse(line);
        events.push_back(object.at("event"));
        if (object["event"] == "joined") {
            EXPECT_EQ(object["combined"], InOut("a1-combined-02.hpt"));
            EXPECT_EQ(object["records"], 2 * ShortSegment);
            EXPECT_EQ(object["segments"], json(pass));
            EXPECT_EQ(object["spacecraft"], "NOAA-19");
        }
        if (object["event"] == "thumbnail") {
            EXPECT_EQ(object["thumbnail"], InData("a1.thumb.jpg"));
        }
    }
    EXPECT_EQ(events, (std::vector<std::string>{"watching", "seen", "settled", "joined",
                                                "thumbnail", "stopped"}))
        << result.out;
    EXPECT_EQ(ReadFile(InData("a2.thumb.jpg")), "the recorder's");
    EXPECT_TRUE(ReadFile(InData("a1.thumb.jpg")).starts_with("\xFF\xD8"));
}

} // namespace
} // namespace tavrel::test
