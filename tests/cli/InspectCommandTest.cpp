/*
 * Runs the inspect subcommand as its own process over segment files made by the test helpers, then
 * checks what it reports. The JSON checks cover the exact key sets, the values for each segment,
 * the verdict between neighbouring files, the time order and the problem count. The text checks
 * cover the table's content and that it fits a given width, set through COLUMNS or a terminal. The
 * exit status is checked too: 0 when nothing is wrong, 3 when the report counts problems, and 2
 * when an input cannot be read, with only the error on stderr. InspectJson puts options before
 * paths, checks the status and parses stdout.
 */
#include "tests/cli/Segments.h"
#include "tests/cli/ToolProcess.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace tavrel::test {
namespace {

using nlohmann::json;

// Collects an object's keys into a set, so a comparison fails on any missing or extra key,
// whatever order they come in.
std::set<std::string> Keys(const json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items())
        keys.insert(item.key());
    return keys;
}

// Extra options go before the paths. A status mismatch is recorded without stopping. Output that
// is not JSON makes json::parse throw, which fails the test.
json InspectJson(const std::vector<std::string>& paths, int expectedStatus,
                 std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"inspect", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), paths.begin(), paths.end());
    const ToolResult result = RunTool({args});
    EXPECT_EQ(result.status, expectedStatus) << result.err;
    return json::parse(result.out);
}

TEST(InspectCommand, JsonHasTheKeysAndValuesOfEachSegmentAndPair) {
    TempDir dir;
    const std::string a = dir.File("a.hpt"), b = dir.File("b.hpt"), c = dir.File("c.hpt");
    WriteSegment(a, PassSegment(0));
    SegmentSpec gapped = PassSegment(1);
    gapped.dropped = {{9, 12}}; // two seconds lost after record 9
    WriteSegment(b, gapped);
    SegmentSpec other = PassSegment(2, PassStart(), 13); // NOAA-18
    other.tornBytes = 1000;
    WriteSegment(c, other);

    // Status 3 because the gap, the torn last record and the change of spacecraft each count as a
    // problem.
    const json report = InspectJson({a, b, c}, 3);
    EXPECT_EQ(Keys(report),
              (std::set<std::string>{"segments", "continuity", "time_order", "problems"}));
    ASSERT_EQ(report["segments"].size(), 3u);
    const std::set<std::string> segmentKeys{
        "path",           "size",           "records",           "trailing_bytes",
        "frames_in_sync", "spacecraft",     "first_time",        "last_time",
        "bad_time_codes", "backward_jumps", "duplicated_frames", "gaps"};
    for (const auto& segment : report["segments"])
        EXPECT_EQ(Keys(segment), segmentKeys);

    const json& first = report["segments"][0];
    EXPECT_EQ(first["path"], a);
    // A record here takes 13864 bytes, so 60 whole records give a size of 60 × 13864 with nothing
    // trailing.
    EXPECT_EQ(first["size"], 60 * 13864);
    EXPECT_EQ(first["records"], 60);
    EXPECT_EQ(first["trailing_bytes"], 0);
    EXPECT_EQ(first["frames_in_sync"], 60);
    EXPECT_EQ(first["spacecraft"], "NOAA-19");
    EXPECT_EQ(first["first_time"], "2026-12-11T14:02:11.250Z");
    EXPECT_EQ(first["last_time"], "2026-12-11T14:02:21.083Z");
    EXPECT_EQ(first["bad_time_codes"], 0);
    EXPECT_EQ(first["duplicated_frames"], 0);
    EXPECT_EQ(first["backward_jumps"], 0);
    EXPECT_EQ(first["gaps"], json::array());

    const json& second = report["segments"][1];
    ASSERT_EQ(second["gaps"].size(), 1u);
    EXPECT_EQ(second["gaps"][0]["after_record"], 9);
    EXPECT_NEAR(second["gaps"][0]["seconds"].get<double>(), 2.0, 0.01);

    const json& third = report["segments"][2];
    // Cutting 1000 bytes off the last record leaves 59 whole records and 13864 − 1000 = 12864
    // trailing bytes.
    EXPECT_EQ(third["records"], 59);
    EXPECT_EQ(third["trailing_bytes"], 13864 - 1000);
    EXPECT_EQ(third["spacecraft"], "NOAA-18");

    ASSERT_EQ(report["continuity"].size(), 2u);
    EXPECT_EQ(Keys(report["continuity"][0]),
              (std::set<std::string>{"from", "to", "verdict", "seconds"}));
    // Continuity entries index the segments in the order given, pairing each file with the next;
    // three files give two pairs.
    EXPECT_EQ(report["continuity"][0]["from"], 0);
    EXPECT_EQ(report["continuity"][0]["to"], 1);
    EXPECT_EQ(report["continuity"][0]["verdict"], "continuous");
    EXPECT_TRUE(report["continuity"][0]["seconds"].is_null());
    EXPECT_EQ(report["continuity"][1]["verdict"], "other spacecraft");
    EXPECT_EQ(report["time_order"], json({0, 1, 2}));
    // The torn record, the gap inside b, the other spacecraft.
    EXPECT_EQ(report["problems"], 3);
}

TEST(InspectCommand, JsonNamesEachVerdictBetweenNeighbours) {
    struct Case {
        const char* verdict;
        // A first segment of ten seconds ends at PassStart() + 10'000 ms, the `next` below.
        frames::UtcMillis secondStart; // after a first segment of ten seconds
        int spacecraft;
        double seconds; // negative: null
    };
    // The gap case starts 42'500 ms late, giving 42.5 s. The overlap case starts 5'000 ms early,
    // giving 5.0 s. Every case but the other-spacecraft one uses 15, which the continuous verdict
    // shows matches the first segment.
    const frames::UtcMillis next = PassStart() + 10'000;
    const Case cases[] = {
        {"continuous", next, 15, -1},
        {"gap", next + 42'500, 15, 42.5},
        {"overlap", next - 5'000, 15, 5.0},
        {"other spacecraft", next, 13, -1},
        {"out of order", PassStart() - 60'000, 15, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdict);
        TempDir dir;
        WriteSegment(dir.File("a.hpt"), PassSegment(0));
        SegmentSpec second = PassSegment(0, c.secondStart, c.spacecraft);
        WriteSegment(dir.File("b.hpt"), second);
        // Only the continuous pair is free of problems. Every other verdict counts as exactly one
        // problem and gives status 3.
        const bool clean = std::string(c.verdict) == "continuous";
        const json report = InspectJson({dir.File("a.hpt"), dir.File("b.hpt")}, clean ? 0 : 3);
        const json& link = report["continuity"][0];
        EXPECT_EQ(link["verdict"], c.verdict);
        if (c.seconds < 0)
            EXPECT_TRUE(link["seconds"].is_null());
        else
            EXPECT_NEAR(link["seconds"].get<double>(), c.seconds, 0.01);
        EXPECT_EQ(report["problems"], clean ? 0 : 1);
        // A second file starting 60 s before the first reverses the time order to {1, 0}. All
        // other cases keep the order given.
        const bool reversed = std::string(c.verdict) == "out of order";
        EXPECT_EQ(report["time_order"], reversed ? json({1, 0}) : json({0, 1}));
    }
}

TEST(InspectCommand, NonHrptFileHasNoSpacecraftOrTimes) {
    TempDir dir;
    // Noise has no frames in sync, so spacecraft and times are null. A single file has no
    // neighbour, so continuity is empty.
    WriteNoise(dir.File("noise.hpt"), 3);
    const json report = InspectJson({dir.File("noise.hpt")}, 3);
    const json& segment = report["segments"][0];
    EXPECT_EQ(segment["frames_in_sync"], 0);
    EXPECT_TRUE(segment["spacecraft"].is_null());
    EXPECT_TRUE(segment["first_time"].is_null());
    EXPECT_TRUE(segment["last_time"].is_null());
    EXPECT_EQ(report["continuity"], json::array());
    EXPECT_EQ(report["problems"], 1);
}

// Time going back inside a segment is one of its own problems: in its row, in the JSON,
// and in the exit status.
TEST(InspectCommand, TimeGoingBackIsASegmentsProblem) {
    TempDir dir;
    // Two copies of a segment go into one file, the second starting 60 s earlier. The one point
    // where time goes back counts as one backward jump and one problem.
    auto bytes = MakeSegment(PassSegment(0));
    const auto back = MakeSegment(PassSegment(0, PassStart() - 60'000));
    bytes.insert(bytes.end(), back.begin(), back.end());
    WriteFile(dir.File("back.hpt"), std::string(bytes.begin(), bytes.end()));
    const json report = InspectJson({dir.File("back.hpt")}, 3);
    EXPECT_EQ(report["segments"][0]["backward_jumps"], 1);
    EXPECT_EQ(report["problems"], 1);
    const ToolResult text = RunTool({{"inspect", dir.File("back.hpt")}, "", {"COLUMNS=200"}});
    EXPECT_EQ(text.status, 3);
    // The row ends in its problems.
    EXPECT_NE(text.out.find("120         1\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("back.hpt goes back in time once"), std::string::npos) << text.out;
}

// --year names the year of the earliest frame of all the files given; a file after New
// Year from it is in the year after, whatever the order the files are given in.
TEST(InspectCommand, YearOptionIsTheYearOfTheEarliestFrame) {
    TempDir dir;
    WriteSegment(dir.File("a.hpt"), PassSegment(0));
    // --year replaces the year the frames carry, so the first time reads in the year given.
    const json report = InspectJson({dir.File("a.hpt")}, 0, {"--year", "2019"});
    EXPECT_EQ(report["segments"][0]["first_time"], "2019-12-11T14:02:11.250Z");

    // 86'390'000 ms is ten seconds short of a full day. The first segment starts ten seconds
    // before the last day of the year ends, and the second starts at the following midnight.
    const auto pass = WritePass({dir.File("dec.hpt"), dir.File("jan.hpt")},
                                frames::FrameTime(2026, 365, 86'390'000));
    // The files are given in reverse. The January file still lands in the following year, since
    // the year follows the earliest frame, not the first file named. Here the neighbours are out
    // of order.
    const json newYear = InspectJson({pass[1], pass[0]}, 3, {"--year", "2019"});
    EXPECT_EQ(newYear["segments"][0]["first_time"], "2020-01-01T00:00:00.000Z");
    EXPECT_EQ(newYear["segments"][1]["first_time"], "2019-12-31T23:59:50.000Z");
    EXPECT_EQ(newYear["continuity"][0]["verdict"], "out of order");
    EXPECT_EQ(newYear["time_order"], json({1, 0}));
    const json inOrder = InspectJson(pass, 0, {"--year", "2019"});
    EXPECT_EQ(inOrder["continuity"][0]["verdict"], "continuous");
}

TEST(InspectCommand, NamesWithSpacesAndOtherBytesComeThrough) {
    TempDir dir;
    // The first name is expected back unchanged and without path_bytes. The second carries a byte
    // the tool must replace in path and report exactly in path_bytes.
    const std::string utf8 = dir.File("pass one \xc3\xa4.hpt");
    const std::string latin1 = dir.File("pass two \xe4.hpt");
    WritePass({utf8, latin1});
    const ToolResult result = RunTool({{"inspect", "--json", utf8, latin1}});
    EXPECT_EQ(result.status, 0) << result.err;
    const json report = json::parse(result.out); // valid JSON, whatever the names
    EXPECT_EQ(report["segments"][0]["path"], utf8);
    EXPECT_FALSE(report["segments"][0].contains("path_bytes"));
    // A byte that is not UTF-8 shows as U+FFFD; the rest of the name stays, and the exact
    // bytes come beside it.
    EXPECT_EQ(report["segments"][1]["path"], dir.File("pass two \xef\xbf\xbd.hpt"));
    EXPECT_EQ(report["segments"][1]["path_bytes"], Hex(latin1));

    // The text table prints both names with their bytes as they are.
    const ToolResult text = RunTool({{"inspect", utf8, latin1}, "", {"COLUMNS=200"}});
    EXPECT_NE(text.out.find("pass one \xc3\xa4.hpt"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("pass two \xe4.hpt"), std::string::npos) << text.out;
}

// Characters on screen of the longest line.
int WidestLine(const std::string& text) {
    std::istringstream lines(text);
    int widest = 0;
    for (std::string line; std::getline(lines, line);) {
        int width = 0;
        for (const char c : line)
            width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        widest = std::max(widest, width);
    }
    return widest;
}

TEST(InspectCommand, TextTableFitsTheTerminal) {
    TempDir dir;
    const auto paths = WritePass({dir.File("NOAA19_20261211_140211_long_station_name_part1.hpt"),
                                  dir.File("NOAA19_20261211_140211_long_station_name_part2.hpt")});
    std::vector<std::string> args{"inspect"};
    args.insert(args.end(), paths.begin(), paths.end());

    const ToolResult wide = RunTool({args, "", {"COLUMNS=200"}});
    EXPECT_EQ(wide.status, 0) << wide.err;
    for (const char* header :
         {"Segment", "Records", "Torn", "Spacecraft", "Start (UTC)", "End", "In sync", "Problems"})
        EXPECT_NE(wide.out.find(header), std::string::npos) << header << '\n' << wide.out;
    // The table shows the name relative to the folder, so the folder and its slash are cut off.
    EXPECT_NE(wide.out.find(paths[0].substr(dir.Path().size() + 1)), std::string::npos);
    EXPECT_NE(wide.out.find("2026-12-11 14:02:11"), std::string::npos) << wide.out;
    EXPECT_NE(wide.out.find("1 to 2: continuous"), std::string::npos) << wide.out;
    EXPECT_NE(wide.out.find("No problems."), std::string::npos) << wide.out;

    // At each width every line must fit, and the spacecraft and start time must still appear.
    for (const int columns : {80, 60, 40, 24}) {
        SCOPED_TRACE(columns);
        const ToolResult viaEnv = RunTool({args, "", {"COLUMNS=" + std::to_string(columns)}});
        EXPECT_LE(WidestLine(viaEnv.out), columns) << viaEnv.out;
        EXPECT_NE(viaEnv.out.find("NOAA-19"), std::string::npos) << viaEnv.out;
        EXPECT_NE(viaEnv.out.find("14:02:11"), std::string::npos) << viaEnv.out;
        // On a terminal the notes of the files being read come first, each cleared again.
        const ToolResult onTerminal = RunToolOnTerminal({args}, columns);
        EXPECT_EQ(onTerminal.status, 0);
        // The notes on a terminal end with the last ESC [ K sequence. What follows its three bytes
        // must equal the output produced under COLUMNS alone.
        const auto notes = onTerminal.out.rfind("\033[K");
        ASSERT_NE(notes, std::string::npos) << onTerminal.out;
        EXPECT_EQ(onTerminal.out.substr(notes + 3), viaEnv.out);
    }
}

TEST(InspectCommand, UnreadableInputsEndWithTheirIoError) {
    TempDir dir;
    WriteSegment(dir.File("a.hpt"), PassSegment(0));
    struct Case {
        std::string path;
        const char* message;
    };
    // a.hpt comes first and is readable, so the failure comes from the second path. A folder given
    // as input reports access denied.
    const Case cases[] = {{dir.File("missing.hpt"), ": File not found.\n"},
                          {dir.File("nofolder/a.hpt"), ": Invalid filename.\n"},
                          {dir.Path(), ": File access denied.\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ToolResult result = RunTool({{"inspect", dir.File("a.hpt"), c.path}});
        // Status 2 with nothing on stdout: a read error ends the run before any report.
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "tavrel-join: " + c.path + c.message);
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
} // namespace tavrel::test
