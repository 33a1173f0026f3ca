/*
 * Runs the tavrel-join program as a child process on generated segment files and checks its join
 * subcommand from outside: the exit status, standard output and standard error, the combined
 * file's name and bytes, and what is left in the output folder. The JoinCommand fixture turns
 * options and segment paths into a "join -o <output folder>" call and passes it to RunTool, whose
 * ToolResult carries status, signal, out and err. Tests write their inputs with WritePass,
 * WriteSegment or WriteNoise, then compare the written file with SameBytes against the inputs
 * Concatenated in the order given. The statuses checked are 0 for success, 1 for command-line
 * errors, 2 for file and I/O errors, 3 for segments refused on their content, and 4 for an output
 * name that is taken or that names an input. The last two tests cover standard-output write errors
 * for every subcommand, and the help and version texts.
 */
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

// Bytes in one record as these tests count them: a torn record leaves Record minus the bytes cut,
// and 59 * Record is the length of 59 whole records.
constexpr int Record = 13864;

// Segments in `data`, the combined file going to `out`.
class JoinCommand : public ::testing::Test, protected ToolFolders {
protected:
    // Options go after "-o Out()" and before the segments, so each test states only what differs.
    // fileSizeLimit caps the size of any file the tool may write, which lets a test make the disk
    // "full" part way through the copy.
    ToolResult Join(std::vector<std::string> options, const std::vector<std::string>& segments,
                    std::optional<unsigned long> fileSizeLimit = std::nullopt) const {
        std::vector<std::string> args{"join", "-o", Out()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), segments.begin(), segments.end());
        ToolCall call{args};
        // Only FailureInMidCopyLeavesNoFile sets a limit; every other call leaves it as nullopt.
        call.fileSizeLimit = fileSizeLimit;
        return RunTool(call);
    }
};

TEST_F(JoinCommand, WritesTheInputsWholeRecordsByteForByte) {
    const auto inputs =
        WritePass({InData("pass_1.hpt"), InData("pass_2.hpt"), InData("pass_3.hpt")});
    // The same inputs are joined once with the content check and once with --no-check, and both
    // runs must give the same bytes.
    for (const auto& options : std::vector<std::vector<std::string>>{{}, {"--no-check"}}) {
        SCOPED_TRACE(options.empty() ? "inspected" : options[0]);
        const ToolResult result = Join(options, inputs);
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string combined = InOut("pass_1-combined-03.hpt");
        // Standard output is just the combined file's path plus a newline. The name is the first
        // segment's stem, then "-combined-", then the segment count in two digits: three inputs
        // give "-03".
        EXPECT_EQ(result.out, combined + "\n");
        EXPECT_EQ(result.err, ""); // no progress when stderr is not a terminal
        // Checked or not, the join only concatenates the inputs in the order given, byte for byte.
        EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated(inputs)));
        // No temporary or partial file may remain next to the result.
        EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"pass_1-combined-03.hpt"});
        // Removing the result lets the second pass of the loop write it again instead of hitting
        // status 4 for an existing output.
        fs::remove(combined);
    }
}

TEST_F(JoinCommand, DefaultsToTheCurrentFolderAndNamesAfterTheFirstSegment) {
    const auto inputs = WritePass({InData("b.hpt"), InData("a.hpt")});
    // There is no -o here, and the file is found in Out(), the folder passed as the call's second
    // field, so the output goes to the folder the tool runs in.
    const ToolResult result = RunTool({{"join", inputs[0], inputs[1]}, Out()});
    EXPECT_EQ(result.status, 0) << result.err;
    // The name comes from b.hpt because it was given first, even though a.hpt sorts first.
    EXPECT_TRUE(SameBytes(ReadFile(InOut("b-combined-02.hpt")), Concatenated(inputs)));
    // A name shorter than its extension still lands in the output folder.
    WritePass({InData("x"), InData("y")});
    EXPECT_EQ(Join({"--no-check"}, {InData("x"), InData("y")}).status, 0);
    EXPECT_TRUE(fs::exists(InOut("-combined-02.hpt")));
}

TEST_F(JoinCommand, RefusesBadInputWithItsExitStatusAndWritesNothing) {
    WritePass({InData("a.hpt"), InData("b.hpt")});
    // Four records of noise: the right size for records, but not HRPT.
    WriteNoise(InData("noise.hpt"), 4);
    // Used after a.hpt and b.hpt as the third segment of the pass, with 100 bytes cut from its
    // last record.
    SegmentSpec torn = PassSegment(2);
    torn.tornBytes = 100;
    WriteSegment(InData("torn.hpt"), torn);
    // Used as the segment after a.hpt, but started 30,000 ms (30 s) later than it should, which
    // leaves a gap between the two.
    SegmentSpec late = PassSegment(1);
    late.start += 30'000;
    WriteSegment(InData("late.hpt"), late);
    const std::string a = InData("a.hpt"), b = InData("b.hpt");
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> segments;
        int status;
        std::string err; // a part of stderr
    };
    // Status 1 covers argument errors, 2 file errors naming the path, and 3 content the check
    // refuses. "100 segments" reports 99 because at most 99 segments are accepted, which fits the
    // two-digit count in the output name.
    const Case cases[] = {
        {"no segments", {}, {}, 1, "SEGMENT"},
        {"one segment", {}, {a}, 1, "SEGMENT"},
        {"100 segments", {"--no-check"}, std::vector<std::string>(100, a), 1, "99"},
        {"both checks", {"--no-check", "--ignore-problems"}, {a, b}, 1, "excludes"},
        {"unknown option", {"--fast"}, {a, b}, 1, "--fast"},
        {"missing file", {}, {a, InData("c.hpt")}, 2, InData("c.hpt") + ": File not found.\n"},
        {"missing folder", {}, {a, InData("no/c.hpt")}, 2, ": Invalid filename.\n"},
        {"a folder", {"--no-check"}, {a, Data()}, 2, Data() + ": File access denied.\n"},
        {"not HRPT", {}, {a, InData("noise.hpt")}, 3, "not joined: "},
        {"torn record", {}, {a, b, InData("torn.hpt")}, 3, "torn"},
        {"gap", {}, {a, InData("late.hpt")}, 3, "gap"},
        {"wrong order", {}, {b, a}, 3, "not joined: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolResult result = Join(c.options, c.segments);
        EXPECT_EQ(result.status, c.status);
        // Only a substring of stderr is checked, so each case pins the part that identifies its
        // cause.
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(NamesIn(Out()).empty());
    }
    // A missing output folder is the output's invalid name.
    const ToolResult result = RunTool({{"join", "-o", dir_.File("nowhere"), "--no-check", a, b}});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "tavrel-join: " + dir_.File("nowhere/a-combined-02.hpt") + ": Invalid filename.\n");
}

TEST_F(JoinCommand, JoinsDespiteProblemsWhenAsked) {
    const auto inputs = WritePass({InData("a.hpt"), InData("b.hpt")});
    SegmentSpec torn = PassSegment(2);
    // 1000 bytes are cut from the last record, so Record - 1000 = 12864 bytes of it remain.
    torn.tornBytes = 1000;
    WriteSegment(InData("c.hpt"), torn);
    // The expected file holds a, b and only the first 59 whole records of c.hpt; the partial
    // record at c.hpt's end is dropped.
    const std::string whole =
        Concatenated(inputs) + ReadFile(InData("c.hpt")).substr(0, 59 * Record);
    for (const char* option : {"--ignore-problems", "--no-check"}) {
        SCOPED_TRACE(option);
        const ToolResult result = Join({option}, {inputs[0], inputs[1], InData("c.hpt")});
        EXPECT_EQ(result.status, 0) << result.err;
        // The warning gives the length of the torn record that was dropped, which here is 13864 -
        // 1000 = 12864 bytes.
        EXPECT_NE(result.err.find(InData("c.hpt") + ": left out a torn last record of " +
                                  std::to_string(Record - 1000) + " bytes"),
                  std::string::npos)
            << result.err;
        EXPECT_TRUE(SameBytes(ReadFile(InOut("a-combined-03.hpt")), whole));
        // Removing the result lets the next option write the same name again without --force.
        fs::remove(InOut("a-combined-03.hpt"));
    }
    // Not HRPT at all: the bytes are joined as they are.
    WriteNoise(InData("noise.hpt"), 2);
    // Noise passes with --ignore-problems: it is copied whole, so the output equals the two files
    // concatenated.
    EXPECT_EQ(Join({"--ignore-problems"}, {inputs[0], InData("noise.hpt")}).status, 0);
    EXPECT_TRUE(SameBytes(ReadFile(InOut("a-combined-02.hpt")),
                          Concatenated({inputs[0], InData("noise.hpt")})));
}

TEST_F(JoinCommand, ReplacesAnExistingOutputOnlyWithForce) {
    const auto inputs = WritePass({InData("a.hpt"), InData("b.hpt")});
    const std::string combined = InOut("a-combined-02.hpt");
    // A short placeholder stands in for an earlier result, and the checks below show it is left
    // untouched.
    WriteFile(combined, "older");
    const ToolResult refused = Join({}, inputs);
    // Status 4, with a hint to use --force; the old bytes stay and no second file appears next to
    // them.
    EXPECT_EQ(refused.status, 4);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(combined), "older");
    EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"a-combined-02.hpt"});

    EXPECT_EQ(Join({"--force"}, inputs).status, 0);
    EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated(inputs)));
}

TEST_F(JoinCommand, ForceKeepsTheModeAndOwnerOfTheFileItReplaces) {
    const auto inputs = WritePass({InData("a.hpt"), InData("b.hpt")});
    const std::string combined = InOut("a-combined-02.hpt");
    WriteFile(combined, "older");
    // The mode set here must still be on the path after it is replaced.
    ASSERT_EQ(::chmod(combined.c_str(), 0640), 0);
    // Changing the owner needs root, so the owner and group checks run only when the test runs as
    // root.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(combined.c_str(), 65534, 65534), 0);
    }
    EXPECT_EQ(Join({"--force"}, inputs).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(combined.c_str(), &st), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated(inputs)));
    // Replacing the file leaves no temporary file behind in the folder.
    EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"a-combined-02.hpt"});
}

// A named pipe among the segments of a checked join is refused at once, as inspect refuses
// it. Without the check it is read to its end, but nothing waits for it before its bytes
// are needed: a refusal comes at once, writer or not.
TEST_F(JoinCommand, PipeIsRefusedAtOnceUnlessReadWithoutTheCheck) {
    const auto first = WritePass({InData("p_01.hpt")});
    const std::string pipe = InData("p_02.hpt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Each run gets a 10-second timeout. Death by SIGALRM shows the timeout fired, which means the
    // tool blocked on the pipe.
    const auto run = [&](std::vector<std::string> args) {
        ToolCall call{std::move(args)};
        call.timeoutSeconds = 10;
        const ToolResult result = RunTool(call);
        EXPECT_NE(result.signal, SIGALRM) << "the tool waited for the pipe";
        return result;
    };
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignoring problems" : "checked");
        std::vector<std::string> args{"join", "-o", Out(), first[0], pipe};
        // The option is inserted right after "join", before -o, so option order is exercised too.
        if (ignore)
            args.insert(args.begin() + 1, "--ignore-problems");
        // Checked, or with --ignore-problems, the pipe is refused with status 2 while no writer
        // exists at all.
        const ToolResult result = run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "tavrel-join: " + pipe + ": File access denied.\n");
        EXPECT_TRUE(NamesIn(Out()).empty());
    }
    // With --no-check, the invalid output path must be reported before the pipe is opened; with no
    // writer, opening it first would block until the timeout.
    const ToolResult nowhere =
        run({"join", "-o", dir_.File("nowhere"), "--no-check", first[0], pipe});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_NE(nowhere.err.find(": Invalid filename."), std::string::npos) << nowhere.err;
    WriteFile(InOut("p_01-combined-02.hpt"), "older");
    // An existing output with --no-check is also refused with 4 before the pipe is read.
    EXPECT_EQ(run({"join", "-o", Out(), "--no-check", first[0], pipe}).status, 4);
    // The placeholder is removed so the final run can create the combined file.
    std::filesystem::remove(InOut("p_01-combined-02.hpt"));

    // A writer that comes later is waited for and read to its end.
    const auto segment = MakeSegment(PassSegment(1));
    // The 200 ms sleep lets the tool start and open the pipe before any writer exists. If
    // OpenPipeWriter fails, the thread returns, and the tool's wait then ends in the timeout
    // checked by run.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const int fd = OpenPipeWriter(pipe);
        if (fd < 0)
            return;
        EXPECT_EQ(::write(fd, segment.data(), segment.size()),
                  static_cast<ssize_t>(segment.size()));
        ::close(fd);
    });
    const ToolResult read = run({"join", "-o", Out(), "--no-check", first[0], pipe});
    // The writer is joined before its bytes are compared, so the write is complete.
    writer.join();
    EXPECT_EQ(read.status, 0) << read.err;
    // The second part of the result is exactly what went through the pipe.
    EXPECT_TRUE(SameBytes(ReadFile(InOut("p_01-combined-02.hpt")),
                          ReadFile(first[0]) + std::string(segment.begin(), segment.end())));
}

// --year names the year of the earliest frame; a segment after New Year is in the next.
TEST_F(JoinCommand, GivenYearIsThatOfTheEarliestFrameAcrossNewYear) {
    // Day 365 at 86,390,000 ms is 23:59:50, ten seconds before the 86,400,000 ms of a full day, so
    // the pass crosses into the next year.
    const frames::UtcMillis tenBeforeMidnight = frames::FrameTime(2026, 365, 86'390'000);
    const auto inputs = WritePass({InData("a.hpt"), InData("b.hpt")}, tenBeforeMidnight);
    const ToolResult joined = Join({"--year", "2026"}, inputs);
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_TRUE(SameBytes(ReadFile(InOut("a-combined-02.hpt")), Concatenated(inputs)));
    // Given the other way round, the January segment is still the later one.
    const ToolResult reversed = Join({"--year", "2026"}, {inputs[1], inputs[0]});
    EXPECT_EQ(reversed.status, 3);
    EXPECT_NE(reversed.err.find("a.hpt starts before b.hpt"), std::string::npos) << reversed.err;
}

TEST_F(JoinCommand, SymbolicLinkAtTheOutputCountsAsExistingAndIsReplacedItself) {
    const auto inputs = WritePass({InData("a.hpt"), InData("b.hpt")});
    const std::string combined = InOut("a-combined-02.hpt");
    const std::string target = dir_.File("target");
    WriteFile(target, "kept");
    // The output name is a symbolic link to a file outside the output folder.
    fs::create_symlink(target, combined);
    EXPECT_EQ(Join({}, inputs).status, 4);
    fs::remove(target); // dangling: still a name taken
    EXPECT_EQ(Join({}, inputs).status, 4);
    // The tool never wrote through the dangling link, since doing so would have created target.
    EXPECT_FALSE(fs::exists(target));

    WriteFile(target, "kept");
    // With --force, the link itself is replaced by a regular file, and the file it pointed to
    // keeps its bytes.
    EXPECT_EQ(Join({"--force"}, inputs).status, 0);
    EXPECT_FALSE(fs::is_symlink(combined));
    EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated(inputs)));
    EXPECT_EQ(ReadFile(target), "kept");
}

TEST_F(JoinCommand, NeverReplacesOneOfItsInputs) {
    const auto inputs = WritePass({InData("a.hpt"), InData("a-combined-02.hpt")});
    const std::string second = ReadFile(inputs[1]);
    // With -o Data(), the output path a-combined-02.hpt is the second input itself, and --force
    // does not allow replacing it.
    const ToolResult result =
        RunTool({{"join", "--force", "--no-check", "-o", Data(), inputs[0], inputs[1]}});
    EXPECT_EQ(result.status, 4);
    EXPECT_NE(result.err.find("one of the segments"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(inputs[1]), second);
    // Nor a hard link to one.
    fs::create_hard_link(inputs[1], InOut("a-combined-02.hpt"));
    EXPECT_EQ(Join({"--force", "--no-check"}, inputs).status, 4);
    EXPECT_EQ(ReadFile(inputs[1]), second);
}

TEST_F(JoinCommand, FailureInMidCopyLeavesNoFile) {
    const auto inputs = WritePass({InData("a.hpt"), InData("b.hpt")});
    // The output may not grow past 1.5 segments: the disk is "full" in the second one.
    const unsigned long limit = ShortSegment * Record * 3 / 2;
    const ToolResult fresh = Join({}, inputs, limit);
    EXPECT_EQ(fresh.status, 2);
    EXPECT_EQ(fresh.err, "tavrel-join: " + InOut("a-combined-02.hpt") + ": Disk full.\n");
    // A copy that fails part way leaves no file in the folder under any name.
    EXPECT_TRUE(NamesIn(Out()).empty());

    WriteFile(InOut("a-combined-02.hpt"), "older");
    // With --force, a failed copy leaves the file it would have replaced untouched.
    EXPECT_EQ(Join({"--force"}, inputs, limit).status, 2);
    EXPECT_EQ(ReadFile(InOut("a-combined-02.hpt")), "older");
    EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"a-combined-02.hpt"});
}

TEST_F(JoinCommand, NamesWithSpacesAndOtherBytes) {
    // Spaces and non-ASCII bytes in the names must reach the output name unchanged.
    const auto inputs = WritePass({InData("pass \xc3\xa4 1.hpt"), InData("pass \xe4 2.hpt")});
    const ToolResult result = Join({}, inputs);
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string combined = InOut("pass \xc3\xa4 1-combined-02.hpt");
    EXPECT_EQ(result.out, combined + "\n");
    EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated(inputs)));
}

TEST_F(JoinCommand, ProgressShowsOnlyOnATerminal) {
    const auto inputs = WritePass({InData("a.hpt"), InData("b.hpt")});
    // On a terminal both streams reach result.out, so the progress line is read from there.
    const ToolResult result = RunToolOnTerminal({{"join", "-o", Out(), inputs[0], inputs[1]}}, 80);
    EXPECT_EQ(result.status, 0) << result.out;
    // The final line replaces the progress line, then the path.
    EXPECT_NE(result.out.find("\033[K"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("joined 2 segments: 1.7 MB"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n" + InOut("a-combined-02.hpt") + "\n"), std::string::npos)
        << result.out;
}

TEST_F(JoinCommand, UnreadableInputAndUnwritableFolderAreAccessDenied) {
    // As root file modes do not bind: run the tool as the unprivileged user, from a copy
    // that user can reach.
    TempDir runner;
    // The tool is run from a copy with mode 0755 so that the unprivileged user can execute it.
    const std::string program = runner.File("tavrel-join");
    fs::copy_file(ToolPath(), program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    const auto inputs = WritePass({runner.File("a.hpt"), runner.File("b.hpt")});
    fs::create_directory(runner.File("out"));
    GiveToUnprivilegedUser(runner.Path());
    fs::permissions(runner.Path(), fs::perms::all);

    // Mode 0 makes the second input unreadable to anyone but root, and the tool runs without root.
    ASSERT_EQ(::chmod(inputs[1].c_str(), 0), 0);
    ToolCall call{{"join", "-o", runner.File("out"), inputs[0], inputs[1]}};
    call.unprivileged = true;
    call.program = program;
    const ToolResult unreadable = RunTool(call);
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.err, "tavrel-join: " + inputs[1] + ": File access denied.\n");

    ASSERT_EQ(::chmod(inputs[1].c_str(), 0644), 0);
    // Mode 0555 lets the user read and enter the folder but not create a file in it.
    ASSERT_EQ(::chmod(runner.File("out").c_str(), 0555), 0);
    const ToolResult unwritable = RunTool(call);
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.err,
              "tavrel-join: " + runner.File("out/a-combined-02.hpt") + ": File access denied.\n");
    // The refused write leaves nothing in the folder.
    EXPECT_TRUE(NamesIn(runner.File("out")).empty());
}

// A script must see that the report or the path it reads was cut off.
TEST(ToolOutput, WriteErrorOnStandardOutputIsAnIoError) {
    TempDir dir;
    const auto inputs = WritePass({dir.File("a.hpt"), dir.File("b.hpt")});
    const std::vector<std::vector<std::string>> commands{
        {"inspect", "--json", inputs[0], inputs[1]},
        {"inspect", inputs[0], inputs[1]},
        {"join", "-o", dir.Path(), inputs[0], inputs[1]},
        {"merge", "--force", "-o", dir.Path(), inputs[0], inputs[1]},
        {"merge", "--force", "--json", "-o", dir.Path(), inputs[0], inputs[1]},
        {"passes", "--json", dir.Path()},
        {"passes", dir.Path()},
        {"--version"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front() + " " + args.back());
        ToolCall call{args};
        // Every write to /dev/full fails with ENOSPC, which the tools report as "Disk full" on
        // standard output.
        call.stdoutPath = "/dev/full";
        const ToolResult result = RunTool(call);
        EXPECT_EQ(result.status, 2);
        // Every subcommand, including --version, must fail with status 2 and the "tavrel-join:"
        // prefix, instead of exiting 0 with truncated output.
        EXPECT_NE(result.err.find("tavrel-join: standard output: Disk full.\n"), std::string::npos)
            << result.err;
    }
}

TEST(JoinCommandLine, HelpAndVersion) {
    const ToolResult version = RunTool({{"--version"}});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("tavrel-join ")) << version.out;
    for (const char* command : {"inspect", "join", "merge", "passes"}) {
        SCOPED_TRACE(command);
        // Each subcommand's help must name itself after the program name.
        const ToolResult help = RunTool({{command, "--help"}});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(std::string("tavrel-join ") + command), std::string::npos)
            << help.out;
    }
    // No arguments at all, or an unknown subcommand, is a usage error, status 1.
    EXPECT_EQ(RunTool({{}}).status, 1);
    EXPECT_EQ(RunTool({{"split"}}).status, 1);
}

} // namespace
} // namespace tavrel::test
