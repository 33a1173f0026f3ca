/*
 * Runs the tool as its own process over folders of segment files written in each test, and checks
 * what the passes command returns, prints as text and reports as JSON. Segments are grouped into
 * passes by time and spacecraft, not by name, and with --join each clean pass of two or more
 * segments is copied into one file named after its first segment and its segment count. The
 * statuses seen here are 0 for all joined or clean, 3 when a pass has problems, 4 when a combined
 * file already exists, 2 for an I/O error and 1 for misused options.
 */
#include "tests/cli/Segments.h"
#include "tests/cli/ToolProcess.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A folder of three passes, named so that name order is not time order: a clean NOAA-19
// pass of three segments, a NOAA-18 pass of two with a gap inside, a pass of one segment;
// and a file that is not HRPT.
class PassesCommand : public ::testing::Test {
protected:
    PassesCommand() {
        fs::create_directory(Data());
        fs::create_directory(Out());
        // The names run against name order, so clean_ keeps the order the segments were written
        // in, which is the order the report is expected to list them in.
        clean_ = WritePass({InData("z1.hpt"), InData("y2.hpt"), InData("x3.HPT")});
        // One hour later in milliseconds, far enough from the first pass that these segments form
        // a pass of their own.
        const frames::UtcMillis later = PassStart() + 3'600'000;
        WriteSegment(InData("m1.hpt"), PassSegment(0, later, 13));
        SegmentSpec gapped = PassSegment(1, later, 13);
        // The span dropped from the second segment is the gap that gives this pass one problem and
        // every run over the folder status 3.
        gapped.dropped = {{20, 30}};
        WriteSegment(InData("m2.hpt"), gapped);
        // A further hour on and alone, so it is a pass of one segment, which a join leaves as "one
        // segment".
        WriteSegment(InData("k.hpt"), PassSegment(0, later + 3'600'000));
        // Not HRPT, so it belongs to no pass and is listed apart under not_hrpt.
        WriteNoise(InData("noise.hpt"), 2);
    }
    std::string Data() const { return dir_.File("data"); }
    std::string Out() const { return dir_.File("out"); }
    std::string InData(const std::string& name) const { return Data() + "/" + name; }

    TempDir dir_;
    std::vector<std::string> clean_;
};

TEST_F(PassesCommand, JsonListsEachPassInTimeOrder) {
    const ToolResult result = RunTool({{"passes", "--json", Data()}});
    EXPECT_EQ(result.status, 3) << result.err; // the gap in the second pass
    const json report = json::parse(result.out);
    // Three passes: the noise file is not counted as one.
    ASSERT_EQ(report["passes"].size(), 3u) << result.out;
    for (const auto& pass : report["passes"])
        for (const char* key : {"spacecraft", "start", "end", "segments", "problems"})
            EXPECT_TRUE(pass.contains(key)) << key;
    const json& first = report["passes"][0];
    EXPECT_EQ(first["spacecraft"], "NOAA-19");
    EXPECT_EQ(first["start"], "2026-12-11T14:02:11.250Z");
    EXPECT_EQ(first["end"], "2026-12-11T14:02:41.083Z");
    EXPECT_EQ(first["segments"], json(clean_));
    EXPECT_EQ(first["problems"], 0);
    // Without --join, no combined, outcome or segments_bytes key is written, and the last is also
    // absent because every name here is UTF-8.
    EXPECT_FALSE(first.contains("combined"));
    EXPECT_FALSE(first.contains("outcome")); // no join asked for
    EXPECT_FALSE(first.contains("segments_bytes"));
    EXPECT_EQ(report["passes"][1]["spacecraft"], "NOAA-18");
    EXPECT_EQ(report["passes"][1]["segments"], json({InData("m1.hpt"), InData("m2.hpt")}));
    EXPECT_EQ(report["passes"][1]["problems"], 1);
    EXPECT_EQ(report["passes"][2]["segments"], json({InData("k.hpt")}));
    EXPECT_EQ(report["not_hrpt"], json({InData("noise.hpt")}));

    const ToolResult text = RunTool({{"passes", Data()}});
    EXPECT_EQ(text.status, 3);
    // The text form lists each segment by its file name alone, in the same time order as the JSON.
    EXPECT_NE(text.out.find("Pass 1  NOAA-19  2026-12-11 14:02:11 to 14:02:41  3 segments  "
                            "no problems\n  z1.hpt\n  y2.hpt\n  x3.HPT\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("Not HRPT: noise.hpt"), std::string::npos) << text.out;
}

TEST_F(PassesCommand, JoinsCleanPassesAndLeavesThoseWithProblems) {
    const ToolResult result = RunTool({{"passes", "--json", "--join", "-o", Out(), Data()}});
    EXPECT_EQ(result.status, 3) << result.err;
    // The name is the first segment's stem, "-combined-" and the count in two digits: z1 with
    // three segments gives z1-combined-03.hpt.
    const std::string combined = Out() + "/z1-combined-03.hpt";
    // Only the clean pass is joined; the pass with the gap and the single segment leave no file.
    EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"z1-combined-03.hpt"});
    EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated(clean_)));
    const json report = json::parse(result.out);
    EXPECT_EQ(report["passes"][0]["combined"], combined);
    EXPECT_EQ(report["passes"][0]["outcome"], "joined");
    EXPECT_FALSE(report["passes"][1].contains("combined"));
    EXPECT_EQ(report["passes"][1]["outcome"], "problems");
    EXPECT_FALSE(report["passes"][2].contains("combined"));
    EXPECT_EQ(report["passes"][2]["outcome"], "one segment");

    // Again: the combined file exists, which outranks the problems.
    WriteFile(combined, "older");
    const ToolResult again = RunTool({{"passes", "--join", "-o", Out(), Data()}});
    // Without --force the existing file is left as it was and the status is 4.
    EXPECT_EQ(again.status, 4);
    EXPECT_EQ(ReadFile(combined), "older");
    // With --force the file is replaced, and the status falls back to 3 for the pass with the gap.
    EXPECT_EQ(RunTool({{"passes", "--join", "--force", "-o", Out(), Data()}}).status, 3);
    EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated(clean_)));
}

// The cron line run inside the data folder: the combined files it wrote, and hidden files,
// are no segments, so a pass joined before is "exists" (4) every run, not an overlap.
TEST_F(PassesCommand, OwnOutputAndHiddenFilesAreNoSegments) {
    // A hidden copy of the first segment: taken as a segment, it would overlap the clean pass.
    WriteFile(InData(".z1.hpt"), ReadFile(clean_[0]));
    // The first run joins into the data folder itself (3); the second finds that combined file and
    // reports the pass as "output exists" (4). Both times only the three passes are seen.
    for (const int status : {3, 4}) {
        const ToolResult result = RunTool({{"passes", "--json", "--join", "-o", Data(), Data()}});
        EXPECT_EQ(result.status, status) << result.err;
        const json report = json::parse(result.out);
        ASSERT_EQ(report["passes"].size(), 3u) << result.out;
        EXPECT_EQ(report["passes"][0]["segments"], json(clean_));
        EXPECT_EQ(report["passes"][0]["problems"], 0);
        EXPECT_EQ(report["passes"][0]["outcome"], status == 3 ? "joined" : "output exists");
    }
    EXPECT_TRUE(SameBytes(ReadFile(InData("z1-combined-03.hpt")), Concatenated(clean_)));
}

// Two antennas, or two satellites in view at once: a pass per satellite, each joined whole,
// though their segments interleave in time.
TEST(PassesOfTwoSatellites, AreJoinedEachWhole) {
    TempDir dir;
    fs::create_directory(dir.File("out"));
    std::vector<std::string> noaa19, noaa18;
    for (int i = 0; i < 4; ++i) {
        noaa19.push_back(dir.File("n19_" + std::to_string(i) + ".hpt"));
        noaa18.push_back(dir.File("n18_" + std::to_string(i) + ".hpt"));
    }
    WritePass(noaa19);
    // The NOAA-18 pass starts 15'000 ms after the NOAA-19 pass, so the two sets of segments
    // interleave in time.
    WritePass(noaa18, PassStart() + 15'000, 13);
    const ToolResult result =
        RunTool({{"passes", "--json", "--join", "-o", dir.File("out"), dir.Path()}});
    EXPECT_EQ(result.status, 0) << result.err;
    const json report = json::parse(result.out);
    ASSERT_EQ(report["passes"].size(), 2u) << result.out;
    EXPECT_EQ(report["passes"][0]["segments"], json(noaa19));
    EXPECT_EQ(report["passes"][1]["segments"], json(noaa18));
    // Each combined file holds only its own pass's segments, in order, not the interleaved
    // sequence.
    EXPECT_TRUE(SameBytes(ReadFile(dir.File("out/n19_0-combined-04.hpt")), Concatenated(noaa19)));
    EXPECT_TRUE(SameBytes(ReadFile(dir.File("out/n18_0-combined-04.hpt")), Concatenated(noaa18)));
}

// --year names the year of the folder's earliest frame: a pass across New Year stays one.
TEST(PassesAcrossNewYear, GivenYearKeepsThePassWhole) {
    TempDir dir;
    // 86'390'000 ms into day 365 is 23:59:50, ten seconds before New Year, so the pass runs into
    // the next year; --year 2019 replaces the 2026 written here.
    const auto pass = WritePass({dir.File("a.hpt"), dir.File("b.hpt"), dir.File("c.hpt")},
                                frames::FrameTime(2026, 365, 86'390'000));
    const ToolResult result = RunTool({{"passes", "--json", "--year", "2019", dir.Path()}});
    EXPECT_EQ(result.status, 0) << result.err;
    const json report = json::parse(result.out);
    ASSERT_EQ(report["passes"].size(), 1u) << result.out;
    EXPECT_EQ(report["passes"][0]["start"], "2019-12-31T23:59:50.000Z");
    // The end in 2020 shows the year carried over within one pass rather than splitting it.
    EXPECT_EQ(report["passes"][0]["end"], "2020-01-01T00:00:19.833Z");
    EXPECT_EQ(report["passes"][0]["segments"], json(pass));
    EXPECT_EQ(report["passes"][0]["problems"], 0);
    fs::create_directory(dir.File("out"));
    EXPECT_EQ(
        RunTool({{"passes", "--join", "--year", "2019", "-o", dir.File("out"), dir.Path()}}).status,
        0);
    EXPECT_TRUE(SameBytes(ReadFile(dir.File("out/a-combined-03.hpt")), Concatenated(pass)));
}

// A script reading the JSON learns what became of each pass, not only from standard error.
TEST(PassesOutcome, JsonSaysWhyAPassWasNotJoined) {
    TempDir runner;
    const std::string program = runner.File("tavrel-join");
    // The tool is copied into a folder handed to the unprivileged user, so that user can run it.
    fs::copy_file(ToolPath(), program);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    const std::string data = runner.File("data");
    const std::string out = runner.File("out");
    fs::create_directory(data);
    fs::create_directory(out);
    const auto clean = WritePass({data + "/a.hpt", data + "/b.hpt"});
    // A pass of 100 short segments, an hour later.
    std::vector<std::string> many;
    // One hundred short segments one second apart, one more than a join takes.
    for (int i = 0; i < 100; ++i) {
        SegmentSpec spec;
        spec.frames = 6;
        spec.start = PassStart() + 3'600'000 + i * 1000;
        many.push_back(data + "/m" + std::to_string(100 + i) + ".hpt");
        WriteSegment(many.back(), spec);
    }
    GiveToUnprivilegedUser(runner.Path());
    fs::permissions(runner.Path(), fs::perms::all);
    // A read-only output folder refuses the unprivileged run the combined file; the run is
    // unprivileged because a privileged process would pass the mode check.
    ASSERT_EQ(::chmod(out.c_str(), 0555), 0);
    ToolCall call{{"passes", "--json", "--join", "-o", out, data}};
    call.unprivileged = true;
    call.program = program;

    const ToolResult denied = RunTool(call);
    // The refused write gives status 2.
    EXPECT_EQ(denied.status, 2) << denied.err;
    json report = json::parse(denied.out);
    ASSERT_EQ(report["passes"].size(), 2u) << denied.out;
    const std::string combined = out + "/a-combined-02.hpt";
    EXPECT_EQ(report["passes"][0]["outcome"], "I/O error");
    EXPECT_EQ(report["passes"][0]["error"], combined + ": File access denied.");
    EXPECT_EQ(report["passes"][0]["problems"], 0);
    // No combined key is written when the file could not be made.
    EXPECT_FALSE(report["passes"][0].contains("combined"));
    EXPECT_EQ(report["passes"][1]["outcome"], "too many segments");
    EXPECT_EQ(report["passes"][1]["error"], "a join takes at most 99 segments, not 100");

    // The folder is writable again, but an existing combined file is a refusal of its own, with
    // its own outcome and error text.
    ASSERT_EQ(::chmod(out.c_str(), 0777), 0);
    WriteFile(combined, "older");
    report = json::parse(RunTool(call).out);
    EXPECT_EQ(report["passes"][0]["outcome"], "output exists");
    EXPECT_EQ(report["passes"][0]["error"], combined + " exists; --force replaces it");
    EXPECT_EQ(ReadFile(combined), "older");
}

// Names that are not UTF-8 come with their exact bytes, so that a script can open them.
TEST(PassesOutcome, NamesThatAreNotUtf8ComeWithTheirBytes) {
    TempDir dir;
    fs::create_directory(dir.File("out"));
    // The lone byte is not valid UTF-8, so the name cannot be written as a JSON string as it
    // stands.
    const auto pass = WritePass({dir.File("a\xe4.hpt"), dir.File("b.hpt")});
    WriteNoise(dir.File("n\xf6ise.hpt"), 2);
    const ToolResult result =
        RunTool({{"passes", "--json", "--join", "-o", dir.File("out"), dir.Path()}});
    EXPECT_EQ(result.status, 0) << result.err;
    const json report = json::parse(result.out);
    const json& first = report["passes"][0];
    // segments_bytes matches segments by position: the hex bytes for a name that is not UTF-8,
    // null for one that is.
    EXPECT_EQ(first["segments_bytes"], json({json(Hex(pass[0])), json(nullptr)}));
    EXPECT_EQ(first["combined_bytes"], Hex(dir.File("out/a\xe4-combined-02.hpt")));
    EXPECT_EQ(report["not_hrpt_bytes"], json({Hex(dir.File("n\xf6ise.hpt"))}));
}

TEST_F(PassesCommand, BadFolderAndMisplacedOptions) {
    // A missing folder is status 2 with the path in the message; --force without --join, or no
    // folder at all, is status 1.
    const ToolResult missing = RunTool({{"passes", dir_.File("nowhere")}});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find(dir_.File("nowhere") + ": "), std::string::npos) << missing.err;
    EXPECT_EQ(RunTool({{"passes", "--force", Data()}}).status, 1);
    EXPECT_EQ(RunTool({{"passes"}}).status, 1);
}

} // namespace
} // namespace tavrel::test
