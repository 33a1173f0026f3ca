#include "tests/cli/Segments.h"
#include "tests/cli/ToolProcess.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
        clean_ = WritePass({InData("z1.hpt"), InData("y2.hpt"), InData("x3.HPT")});
        const frames::UtcMillis later = PassStart() + 3'600'000;
        WriteSegment(InData("m1.hpt"), PassSegment(0, later, 13));
        SegmentSpec gapped = PassSegment(1, later, 13);
        gapped.dropped = {{20, 30}};
        WriteSegment(InData("m2.hpt"), gapped);
        WriteSegment(InData("k.hpt"), PassSegment(0, later + 3'600'000));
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
    EXPECT_FALSE(first.contains("combined"));
    EXPECT_EQ(report["passes"][1]["spacecraft"], "NOAA-18");
    EXPECT_EQ(report["passes"][1]["segments"], json({InData("m1.hpt"), InData("m2.hpt")}));
    EXPECT_EQ(report["passes"][1]["problems"], 1);
    EXPECT_EQ(report["passes"][2]["segments"], json({InData("k.hpt")}));
    EXPECT_EQ(report["not_hrpt"], json({InData("noise.hpt")}));

    const ToolResult text = RunTool({{"passes", Data()}});
    EXPECT_EQ(text.status, 3);
    EXPECT_NE(text.out.find("Pass 1  NOAA-19  2026-12-11 14:02:11 to 14:02:41  3 segments  "
                            "no problems\n  z1.hpt\n  y2.hpt\n  x3.HPT\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("Not HRPT: noise.hpt"), std::string::npos) << text.out;
}

TEST_F(PassesCommand, JoinsCleanPassesAndLeavesThoseWithProblems) {
    const ToolResult result = RunTool({{"passes", "--json", "--join", "-o", Out(), Data()}});
    EXPECT_EQ(result.status, 3) << result.err;
    const std::string combined = Out() + "/z1-combined-03.hpt";
    EXPECT_EQ(NamesIn(Out()), std::vector<std::string>{"z1-combined-03.hpt"});
    EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated(clean_)));
    const json report = json::parse(result.out);
    EXPECT_EQ(report["passes"][0]["combined"], combined);
    EXPECT_FALSE(report["passes"][1].contains("combined"));
    EXPECT_FALSE(report["passes"][2].contains("combined"));

    // Again: the combined file exists, which outranks the problems.
    WriteFile(combined, "older");
    const ToolResult again = RunTool({{"passes", "--join", "-o", Out(), Data()}});
    EXPECT_EQ(again.status, 4);
    EXPECT_EQ(ReadFile(combined), "older");
    EXPECT_EQ(RunTool({{"passes", "--join", "--force", "-o", Out(), Data()}}).status, 3);
    EXPECT_TRUE(SameBytes(ReadFile(combined), Concatenated(clean_)));
}

TEST_F(PassesCommand, BadFolderAndMisplacedOptions) {
    const ToolResult missing = RunTool({{"passes", dir_.File("nowhere")}});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find(dir_.File("nowhere") + ": "), std::string::npos) << missing.err;
    EXPECT_EQ(RunTool({{"passes", "--force", Data()}}).status, 1);
    EXPECT_EQ(RunTool({{"passes"}}).status, 1);
}

} // namespace
} // namespace tavrel::test
