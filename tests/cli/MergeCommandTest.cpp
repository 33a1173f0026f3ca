// tavrel-join merge run as a process on generated segments of one pass: what it keeps, what
// it counts, what it names the file, and the file's bytes against the frames expected.
#include "tests/cli/Segments.h"
#include "tests/cli/ToolProcess.h"
#include "tests/support/TestFiles.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Names = std::vector<std::string>;

// Bytes per record, as in the join tests; the output record count is the expected bytes divided by
// this.
constexpr int Record = 13864;

// Frames `first` to `first + count - 1` of the pass.
SegmentSpec Frames(int first, int count, frames::UtcMillis start = PassStart()) {
    // Other fields keep their SegmentSpec defaults, so the frames are undamaged and belong to the
    // pass's own spacecraft.
    SegmentSpec spec;
    spec.start = start;
    spec.firstFrame = first;
    spec.frames = count;
    return spec;
}

// Takes the spec by value, applies the change to that copy and returns it, so a damaged variant
// can initialise a const in one expression.
SegmentSpec With(SegmentSpec spec, const std::function<void(SegmentSpec&)>& change) {
    change(spec);
    return spec;
}

// The exact bytes MakeSegment makes for a spec; a case's expected merge output is built from
// these.
std::string Bytes(const SegmentSpec& spec) {
    const auto bytes = MakeSegment(spec);
    return {bytes.begin(), bytes.end()};
}

// A segment file of the case: generated frames, or records of noise.
struct Input {
    std::string name;
    SegmentSpec spec;
    // A value above zero makes this input that many records of noise, and spec is then ignored.
    int noise = 0;
};

Input Noise(std::string name, int records) {
    return {std::move(name), {}, records};
}

// records, kept, duplicates, out of sync, unplaced, other spacecraft, trailing bytes
using Counts = std::array<std::int64_t, 7>;

class MergeCommand : public ::testing::Test, protected ToolFolders {
protected:
    // The paths come back in the order of the inputs, so paths[i] belongs to inputs[i] and to the
    // case's counts[i].
    std::vector<std::string> Write(const std::vector<Input>& inputs) const {
        std::vector<std::string> paths;
        for (const Input& input : inputs) {
            paths.push_back(InData(input.name));
            if (input.noise > 0)
                WriteNoise(paths.back(), input.noise);
            else
                WriteSegment(paths.back(), input.spec);
        }
        return paths;
    }

    ToolResult Merge(const std::vector<std::string>& options,
                     const std::vector<std::string>& segments) const {
        std::vector<std::string> args{"merge", "-o", Out()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), segments.begin(), segments.end());
        return RunTool({args});
    }
};

// One merge run: its inputs and options, the status it must end with, and what the JSON report and
// the written file must hold.
struct MergeCase {
    const char* what;
    std::vector<Input> inputs;
    std::vector<std::string> options;
    int status;
    std::string output; // the file's name in the output folder; empty: nothing written
    // The exact bytes the merged file must hold; empty when nothing is written.
    std::string expected;
    // One Counts per input, in the order of the comment above Counts. A shorter list leaves the
    // remaining counts at zero.
    std::vector<Counts> counts;
    // (after output record, frames missing)
    std::vector<std::pair<int, int>> gaps = {};
    // The report's "problems" total. A problem does not always stop the merge: with
    // --ignore-problems it is still counted.
    int problems = 0;
};

std::vector<MergeCase> Cases() {
    // In the case that uses it, the two copies are damaged at different records, so each keeps
    // what the other lacks: 58 kept from ant1 and 2 from ant2, making the 60 frames of the clean
    // pass.
    const SegmentSpec damagedEarly = With(Frames(0, 60), [](auto& s) {
        s.syncErrors = {{5, 2}, {6, 20}};
        s.earthNoise = {{5, 50}};
    });
    const SegmentSpec damagedLate = With(Frames(0, 60), [](auto& s) {
        s.syncErrors = {{30, 1}, {31, 30}};
        s.earthNoise = {{30, 40}};
    });
    // Time codes that are bad or shifted by 300 do not move frames: merging this segment alone
    // gives back its own bytes.
    const SegmentSpec brokenCodes = With(Frames(0, 60), [](auto& s) {
        s.badTimeCodes = {0, 20, 21, 59};
        s.shiftedTimeCodes = {{40, 300}};
    });
    // Damaged sync on frame 7, where a.hpt's copy has a bad time code: b.hpt's frame 7, placed by
    // its own code, wins, so the output is b.hpt's bytes.
    const SegmentSpec noisySync = With(Frames(0, 60), [](auto& s) { s.syncErrors = {{7, 2}}; });
    // Another spacecraft id: the counts put all 60 records in "other spacecraft" and none of them
    // is kept.
    const SegmentSpec other = With(Frames(0, 60), [](auto& s) { s.spacecraft = 13; });
    // Counts worked for the first case: a holds frames 0-59, b 50-109, c 100-159. b keeps 60-109
    // and counts 50-59 as 10 duplicates, c does the same, so 160 frames are written.
    return {
        {"overlapping segments give each frame once",
         {{"a.hpt", Frames(0, 60)}, {"b.hpt", Frames(50, 60)}, {"c.hpt", Frames(100, 60)}},
         {},
         0,
         "a-merged-03.hpt",
         Bytes(Frames(0, 160)),
         {{60, 60}, {60, 50, 10}, {60, 50, 10}}},
        {"named out of order: the name of the input with the earliest frame, in any case",
         {{"late.hpt", Frames(40, 60)}, {"Early.HPT", Frames(0, 60)}},
         {},
         0,
         "Early-merged-02.hpt",
         Bytes(Frames(0, 100)),
         {{60, 60}, {60, 40, 20}}},
        {"two recordings damaged on different records give the clean pass",
         {{"ant1.hpt", damagedEarly}, {"ant2.hpt", damagedLate}},
         {},
         0,
         "ant1-merged-02.hpt",
         Bytes(Frames(0, 60)),
         {{60, 58, 1, 1}, {60, 2, 57, 1}}},
        {"frames one recording lost come from the other",
         {{"a.hpt", With(Frames(0, 60),
                         [](auto& s) {
                             // a.hpt skips 20 frames starting at frame 19, so its 60 records run
                             // to frame 79. b.hpt supplies those 20 frames, and its other 40 are
                             // duplicates.
                             s.dropped = {{19, 20}};
                         })},
          {"b.hpt", Frames(0, 60)}},
         {},
         0,
         "a-merged-02.hpt",
         Bytes(Frames(0, 80)),
         {{60, 60}, {60, 20, 40}}},
        {"broken time codes keep their place, a single input is merged too",
         {{"a.hpt", brokenCodes}},
         {},
         0,
         "a-merged-01.hpt",
         Bytes(brokenCodes),
         {{60, 60}}},
        {"a copy placed by its own time code beats one placed by its neighbours",
         {{"a.hpt", With(Frames(0, 60), [](auto& s) { s.badTimeCodes = {7}; })},
          {"b.hpt", noisySync}},
         {},
         0,
         "a-merged-02.hpt",
         Bytes(noisySync),
         {{60, 59, 1}, {60, 1, 59}}},
        {"a frame the recorder wrote twice is kept once",
         {{"a.hpt", With(Frames(0, 60), [](auto& s) { s.repeated = {7}; })}},
         {},
         0,
         "a-merged-01.hpt",
         Bytes(Frames(0, 60)),
         {{61, 60, 1}}},
        {"frames lost between segments stay a gap",
         {{"a.hpt", Frames(0, 60)}, {"b.hpt", Frames(72, 60)}},
         {},
         0,
         "a-merged-02.hpt",
         Bytes(Frames(0, 60)) + Bytes(Frames(72, 60)),
         {{60, 60}, {60, 60}},
         {{59, 12}}},
        {"torn last records are left out and counted",
         {{"a.hpt", With(Frames(0, 60), [](auto& s) { s.tornBytes = 1000; })},
          {"b.hpt", With(Frames(59, 10), [](auto& s) { s.tornBytes = 500; })}},
         {},
         0,
         "a-merged-02.hpt",
         Bytes(Frames(0, 68)),
         {{59, 59, 0, 0, 0, 0, Record - 1000}, {9, 9, 0, 0, 0, 0, Record - 500}}},
        {"another satellite's segment stops the merge",
         {{"a.hpt", Frames(0, 60)}, {"x.hpt", other}, {"b.hpt", Frames(50, 60)}},
         {},
         3,
         "",
         "",
         {{60, 60}, {60, 0, 0, 0, 0, 60}, {60, 50, 10}},
         {},
         1},
        {"with --ignore-problems, what belongs is merged and the rest counted",
         {{"a.hpt", Frames(0, 60)}, {"x.hpt", other}, {"b.hpt", Frames(50, 60)}},
         {"--ignore-problems"},
         0,
         "a-merged-03.hpt",
         Bytes(Frames(0, 110)),
         {{60, 60}, {60, 0, 0, 0, 0, 60}, {60, 50, 10}},
         {},
         1},
        {"a file that is not HRPT stops the merge",
         {{"a.hpt", Frames(0, 60)}, Noise("noise.hpt", 4)},
         {},
         3,
         "",
         "",
         {{60, 60}, {4, 0, 0, 4}},
         {},
         1},
        {"nothing in sync: nothing to merge, problems ignored or not",
         {Noise("n1.hpt", 3), Noise("n2.hpt", 2)},
         {"--ignore-problems"},
         3,
         "",
         "",
         {{3, 0, 0, 3}, {2, 0, 0, 2}},
         {},
         1},
        {"a name without .hpt is the stem whole",
         {{"pass_a", Frames(0, 60)}},
         {},
         0,
         "pass_a-merged-01.hpt",
         Bytes(Frames(0, 60)),
         {{60, 60}}},
    };
}

TEST_F(MergeCommand, KeepsEachFrameOnceAndCountsWhatItLeavesOut) {
    int number = 0;
    for (const MergeCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // A fresh data folder for each case keeps the files of one case out of the next.
        fs::remove_all(Data());
        fs::create_directory(Data());
        const auto inputs = Write(c.inputs);
        std::vector<std::string> options = c.options;
        // Every case is read from the JSON report, so --json is always added after the case's
        // options.
        options.push_back("--json");
        const ToolResult result = Merge(options, inputs);
        ++number;
        EXPECT_EQ(result.status, c.status) << result.err;
        // Passing false for allow_exceptions makes nlohmann return a discarded value instead of
        // throwing, so bad JSON fails the assertion with the raw text shown.
        const json report = json::parse(result.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << result.out;
        EXPECT_EQ(report["problems"], c.problems);
        ASSERT_EQ(report["inputs"].size(), c.counts.size());
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            const json& input = report["inputs"][i];
            EXPECT_EQ(input["path"], inputs[i]);
            Counts counts{};
            // The key order matches the Counts layout, so the arrays compare element for element.
            const char* keys[] = {"records",       "kept",     "duplicates",
                                  "out_of_sync",   "unplaced", "other_spacecraft",
                                  "trailing_bytes"};
            for (std::size_t k = 0; k < counts.size(); ++k)
                counts[k] = input[keys[k]].get<std::int64_t>();
            EXPECT_EQ(counts, c.counts[i]) << "input " << i;
            // Each record falls into exactly one class, so the five classes add up to the records.
            // Trailing bytes of a torn record are not a record and are left out of the sum; for a
            // 59-record torn input, 59 + 0 + 0 + 0 + 0 = 59.
            EXPECT_EQ(counts[1] + counts[2] + counts[3] + counts[4] + counts[5], counts[0]);
        }
        // A refused merge still reports every input, but gives a null output, leaves no file and
        // says "not merged".
        if (c.output.empty()) {
            EXPECT_TRUE(report["output"].is_null());
            EXPECT_TRUE(NamesIn(Out()).empty());
            EXPECT_NE(result.err.find("not merged"), std::string::npos) << result.err;
            continue;
        }
        EXPECT_EQ(NamesIn(Out()), Names{c.output});
        const std::string merged = InOut(c.output);
        EXPECT_EQ(report["output"]["path"], merged);
        // One record per Record bytes: 160 expected frames make 160 records.
        EXPECT_EQ(report["output"]["records"], c.expected.size() / Record);
        EXPECT_EQ(report["output"]["spacecraft"], "NOAA-19");
        EXPECT_TRUE(SameBytes(ReadFile(merged), c.expected));
        const json& gaps = report["output"]["gaps"];
        ASSERT_EQ(gaps.size(), c.gaps.size());
        for (std::size_t i = 0; i < c.gaps.size(); ++i) {
            EXPECT_EQ(gaps[i]["after_record"], c.gaps[i].first);
            // Whole milliseconds in the codes: within one of the frames missing.
            EXPECT_NEAR(gaps[i]["seconds"].get<double>(), c.gaps[i].second / 6.0, 0.001);
        }
        // Out() is not cleared between cases, so the file is removed here to keep the next case's
        // folder check exact.
        fs::remove(merged);
    }
}

TEST_F(MergeCommand, ReportsEachInputAndTheFileInText) {
    const auto inputs = Write({{"a.hpt", Frames(0, 60)}, {"b.hpt", Frames(72, 60)}});
    const ToolResult result = Merge({}, inputs);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, ""); // no progress when stderr is not a terminal
    // The JSON reports this gap as after_record 59, but the text says after record 60: the text
    // counts records from 1.
    EXPECT_EQ(result.out,
              "#  Segment  Records  Kept  Duplicates  Out of sync  Unplaced  Other spacecraft  "
              "Torn\n"
              "1  a.hpt         60    60           0            0         0                 0     "
              "0\n"
              "2  b.hpt         60    60           0            0         0                 0     "
              "0\n"
              "\nMerged into " +
                  InOut("a-merged-02.hpt") +
                  "\n"
                  "  120 records, NOAA-19, 2026-12-11 14:02:11 to 14:02:33\n"
                  "  1 gap:\n"
                  "    2.0 s of frames missing after record 60\n");

    // Refused: the table and nothing written; standard error says why, as a join says it.
    const auto more = Write({{"x.hpt", With(Frames(0, 60), [](auto& s) { s.spacecraft = 13; })}});
    // x.hpt is the same pass, but from another spacecraft, so it is refused with status 3.
    const ToolResult refused = Merge({}, {inputs[0], more[0]});
    EXPECT_EQ(refused.status, 3);
    // The table is still printed to standard output, ending in "Nothing written."
    EXPECT_TRUE(refused.out.ends_with("\nNothing written.\n")) << refused.out;
    // The cause is given first, then the summary with the problem count and the option that would
    // override it.
    EXPECT_EQ(refused.err,
              "tavrel-join: x.hpt holds no frame of NOAA-19: 60 frames of another spacecraft\n"
              "tavrel-join: not merged: 1 problem; --ignore-problems merges anyway\n");
}

TEST_F(MergeCommand, JsonHasItsKeysAndTheTimesOfTheKeptFrames) {
    const auto inputs = Write({{"pass \xe4.hpt", Frames(30, 60)}, {"b.hpt", Frames(0, 60)}});
    const ToolResult result = Merge({"--json"}, inputs);
    EXPECT_EQ(result.status, 0) << result.err;
    const json report = json::parse(result.out);
    const auto keys = [](const json& object) {
        Names names;
        for (const auto& item : object.items())
            names.push_back(item.key());
        return names;
    };
    // nlohmann's default json object keeps its keys sorted, so these lists are in alphabetical
    // order, not the order the tool wrote them.
    EXPECT_EQ(keys(report), (Names{"inputs", "output", "problems"}));
    EXPECT_EQ(keys(report["output"]),
              (Names{"first_time", "gaps", "last_time", "path", "records", "spacecraft"}));
    EXPECT_EQ(keys(report["inputs"][0]),
              (Names{"duplicates", "kept", "other_spacecraft", "out_of_sync", "path", "path_bytes",
                     "records", "trailing_bytes", "unplaced"}));
    // path_bytes, the path in hex, appears only for a path that cannot be given as UTF-8 text; a
    // plain name such as b.hpt lacks it.
    EXPECT_EQ(report["inputs"][0]["path_bytes"], Hex(inputs[0]));
    EXPECT_FALSE(report["inputs"][1].contains("path_bytes"));
    // The earliest frame is in b.hpt: the file takes its name.
    EXPECT_EQ(report["output"]["path"], InOut("b-merged-02.hpt"));
    EXPECT_FALSE(report["output"].contains("path_bytes"));
    EXPECT_EQ(report["output"]["first_time"], "2026-12-11T14:02:11.250Z");
    // a.hpt covers frames 30-89, so the last kept frame is 89.
    EXPECT_EQ(report["output"]["last_time"], frames::FormatIsoUtc(PassFrameTime(PassStart(), 89)));
    // Frames 0-59 and 30-89 overlap, so there is no gap.
    EXPECT_EQ(report["output"]["gaps"], json::array());
    EXPECT_EQ(report["problems"], 0);

    // A name that is not UTF-8 for the output too.
    fs::remove(InOut("b-merged-02.hpt"));
    // One input, named in bytes that are not UTF-8, so the output path also needs path_bytes.
    const ToolResult named = Merge({"--json"}, {inputs[0]});
    EXPECT_EQ(json::parse(named.out)["output"]["path_bytes"],
              Hex(InOut("pass \xe4-merged-01.hpt")));
}

// --year names the year of the earliest frame of all the inputs: file dates that lie put
// both in the wrong year, and the file after New Year, named first, would come first.
TEST_F(MergeCommand, GivenYearIsThatOfTheEarliestFrameAcrossNewYear) {
    // Day 365 at 86,395,000 ms is 23:59:55. At 6 frames a second, frame 30 is 5 s later: the first
    // frame of the new year.
    const frames::UtcMillis beforeMidnight = frames::FrameTime(2026, 365, 86'395'000);
    // Frame 30 is the first of the new year.
    const auto inputs = Write(
        {{"jan.hpt", Frames(40, 40, beforeMidnight)}, {"dec.hpt", Frames(0, 45, beforeMidnight)}});
    // Both files get the same modification time, so their dates cannot put either first.
    const auto copied = fs::file_time_type::clock::now();
    for (const auto& path : inputs)
        fs::last_write_time(path, copied);
    const ToolResult result = Merge({"--json", "--year", "2026"}, inputs);
    EXPECT_EQ(result.status, 0) << result.err;
    const json report = json::parse(result.out);
    // The name comes from dec.hpt, which holds the earliest frame, even though jan.hpt was given
    // first.
    EXPECT_EQ(report["output"]["path"], InOut("dec-merged-02.hpt"));
    EXPECT_EQ(report["output"]["first_time"], "2026-12-31T23:59:55.000Z");
    EXPECT_EQ(report["output"]["gaps"], json::array());
    EXPECT_TRUE(
        SameBytes(ReadFile(InOut("dec-merged-02.hpt")), Bytes(Frames(0, 80, beforeMidnight))));
}

TEST_F(MergeCommand, ExitStatusesAndNothingWrittenOnFailure) {
    const auto inputs = Write({{"a.hpt", Frames(0, 60)}, {"b.hpt", Frames(50, 60)}});
    const std::string a = inputs[0], b = inputs[1];
    const std::string pipe = InData("pipe.hpt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::vector<std::string> args; // after "merge"
        int status;
        std::string err; // a part of stderr
    };
    // Only parts of stderr are checked. Status 1 is for arguments, 2 for files and paths; the pipe
    // is refused without waiting for a writer.
    const Case cases[] = {
        {"no segment", {"-o", Out()}, 1, "SEGMENT"},
        {"100 segments", {"-o", Out()}, 1, "99"},
        {"unknown option", {"--fast", a}, 1, "--fast"},
        {"missing file",
         {"-o", Out(), a, InData("c.hpt")},
         2,
         InData("c.hpt") + ": File not found.\n"},
        {"a folder", {"-o", Out(), a, Data()}, 2, Data() + ": File access denied.\n"},
        {"a pipe, refused at once", {"-o", Out(), a, pipe}, 2, pipe + ": File access denied.\n"},
        {"missing output folder",
         {"-o", dir_.File("nowhere"), a, b},
         2,
         dir_.File("nowhere/a-merged-02.hpt") + ": Invalid filename.\n"},
    };
    // Each case is a copy, so the 100 copies of a can be appended without a mutable table.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "100 segments")
            c.args.insert(c.args.end(), 100, a);
        std::vector<std::string> args{"merge"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolCall call{args};
        // The timeout catches a run that blocks on the pipe instead of refusing it.
        call.timeoutSeconds = 10;
        const ToolResult result = RunTool(call);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(NamesIn(Out()).empty());
    }

    // 99 copies of one recording: each frame once, the rest duplicates.
    const ToolResult most = Merge({"--json"}, std::vector<std::string>(99, a));
    EXPECT_EQ(most.status, 0) << most.err;
    EXPECT_TRUE(SameBytes(ReadFile(InOut("a-merged-99.hpt")), ReadFile(a)));
    fs::remove(InOut("a-merged-99.hpt"));

    // An existing output: 4 without --force; with it, replaced keeping its mode.
    const std::string merged = InOut("a-merged-02.hpt");
    WriteFile(merged, "older");
    ASSERT_EQ(::chmod(merged.c_str(), 0640), 0);
    const ToolResult exists = Merge({}, inputs);
    EXPECT_EQ(exists.status, 4);
    // The message names the path and the option that would replace it, and the refusal prints no
    // report.
    EXPECT_NE(exists.err.find(merged + " exists; --force replaces it"), std::string::npos)
        << exists.err;
    EXPECT_EQ(exists.out, "");
    EXPECT_EQ(ReadFile(merged), "older");
    EXPECT_EQ(Merge({"--force"}, inputs).status, 0);
    EXPECT_TRUE(SameBytes(ReadFile(merged), Bytes(Frames(0, 110))));
    struct stat st {};
    ASSERT_EQ(::stat(merged.c_str(), &st), 0);
    // With --force, the replaced file keeps the 0640 mode it had.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(MergeCommand, NeverReplacesOneOfItsInputs) {
    const auto inputs = Write({{"a.hpt", Frames(0, 60)}, {"a-merged-02.hpt", Frames(50, 60)}});
    const std::string second = ReadFile(inputs[1]);
    // With -o Data(), the output name is the second input's own path, and --force does not allow
    // replacing it.
    const ToolResult result = RunTool({{"merge", "--force", "-o", Data(), inputs[0], inputs[1]}});
    EXPECT_EQ(result.status, 4);
    EXPECT_NE(result.err.find("one of the segments to merge"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(inputs[1]), second);
    // Nor a hard link to one.
    fs::create_hard_link(inputs[1], InOut("a-merged-02.hpt"));
    EXPECT_EQ(Merge({"--force"}, inputs).status, 4);
    EXPECT_EQ(ReadFile(inputs[1]), second);
}

TEST_F(MergeCommand, ProgressShowsOnlyOnATerminal) {
    const auto inputs = Write({{"a.hpt", Frames(0, 60)}, {"b.hpt", Frames(50, 60)}});
    const ToolResult result =
        RunToolOnTerminal({{"merge", "-o", Out(), inputs[0], inputs[1]}}, 100);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("\033[K"), std::string::npos) << result.out;
    // On a terminal, progress reaches result.out, and the final report follows it there.
    EXPECT_NE(result.out.find("merged 2 segments: 1.5 MB"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Merged into " + InOut("a-merged-02.hpt")), std::string::npos)
        << result.out;
}

// Overlapping segments and two recordings of one pass in a folder: passes --join refuses
// them for their overlaps, --merge merges each pass of two or more segments.
TEST(PassesMerge, MergesEachPassOfTwoOrMoreSegments) {
    TempDir dir;
    const std::string out = dir.File("out");
    fs::create_directory(out);
    // Pass 1 is three overlapping segments: a has frames 0-59, b has 50-109, and b_ant2 is b again
    // with damaged sync.
    WriteSegment(dir.File("p1_a.hpt"), Frames(0, 60));
    WriteSegment(dir.File("p1_b.hpt"), Frames(50, 60));
    WriteSegment(dir.File("p1_b_ant2.hpt"), With(Frames(50, 60), [](auto& s) {
                     s.syncErrors = {{3, 20}};
                 }));
    // 3,600,000 ms is one hour later: a second pass of only one segment.
    const frames::UtcMillis later = PassStart() + 3'600'000;
    WriteSegment(dir.File("p2.hpt"), Frames(0, 60, later));

    const ToolResult joined = RunTool({{"passes", "--json", "--join", "-o", out, dir.Path()}});
    // --join alone refuses pass 1 for its overlaps with status 3 and writes nothing.
    EXPECT_EQ(joined.status, 3) << joined.err;
    EXPECT_EQ(json::parse(joined.out)["passes"][0]["outcome"], "problems");
    EXPECT_TRUE(NamesIn(out).empty());

    const ToolResult merged =
        RunTool({{"passes", "--json", "--join", "--merge", "-o", out, dir.Path()}});
    // The merge is written, but the overlaps still count as problems, so the status stays 3.
    EXPECT_EQ(merged.status, 3) << merged.err; // the overlaps are still the folder's problems
    const json report = json::parse(merged.out);
    ASSERT_EQ(report["passes"].size(), 2u) << merged.out;
    EXPECT_EQ(report["passes"][0]["outcome"], "merged");
    // Named after p1_a with a count of 03 for the three segments merged.
    EXPECT_EQ(report["passes"][0]["combined"], out + "/p1_a-merged-03.hpt");
    EXPECT_EQ(report["passes"][1]["outcome"], "one segment");
    EXPECT_EQ(NamesIn(out), Names{"p1_a-merged-03.hpt"});
    // The three overlapping segments make frames 0-109, each frame once.
    EXPECT_TRUE(SameBytes(ReadFile(out + "/p1_a-merged-03.hpt"), Bytes(Frames(0, 110))));

    const ToolResult again = RunTool({{"passes", "--join", "--merge", "-o", out, dir.Path()}});
    // A second run finds the merged file already there: status 4 and "not merged", with nothing
    // replaced.
    EXPECT_EQ(again.status, 4);
    EXPECT_NE(again.out.find("  not merged: " + out + "/p1_a-merged-03.hpt exists"),
              std::string::npos)
        << again.out;
    const ToolResult forced =
        RunTool({{"passes", "--join", "--merge", "--force", "-o", out, dir.Path()}});
    EXPECT_NE(forced.out.find("  merged: " + out + "/p1_a-merged-03.hpt\n"), std::string::npos)
        << forced.out;

    // The tool's own output in the folder is no segment of the pass.
    for (const int status : {3, 4}) {
        const ToolResult inFolder =
            RunTool({{"passes", "--json", "--join", "--merge", "-o", dir.Path(), dir.Path()}});
        EXPECT_EQ(inFolder.status, status);
        EXPECT_EQ(json::parse(inFolder.out)["passes"][0]["segments"].size(), 3u);
    }

    const ToolResult alone = RunTool({{"passes", "--merge", dir.Path()}});
    // --merge without --join is a usage error, status 1, and the message names --join.
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(alone.err.find("--join"), std::string::npos) << alone.err;
}

} // namespace
} // namespace tavrel::test
