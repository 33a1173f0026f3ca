/*
 * Tests the join planning functions against tables of cases. SelectionRange turns flags into a
 * first position, a last position and a count, kept at six or less. CandidateList builds full
 * paths from a folder, PlanJoin takes those paths for each position of the range, and it names the
 * output after the first input and the count. Empty selections and ranges outside the listing
 * raise std::out_of_range, and the tables fix the exact text of its message. Planned chains
 * SelectionRange, CandidateList and PlanJoin in that order; smaller tables check CombinedFileName,
 * MergedFileName and TwoDigits on their own.
 */
#include "join/JoinPlan.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel {
namespace {

// Names a row of a table in test output.
template <class Row>
requires requires(const Row& row) {
    // The requires clause picks this printer only for rows with a name member, so a failing table
    // row shows its case name; NameCase and DigitsCase have no name and get their own printers
    // below.
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Selected flags written as text: "x" selected, "." not.
std::vector<bool> Flags(const std::string& marks) {
    // Any character other than 'x' counts as unselected; an empty string gives an empty list,
    // which is how the empty listing is written.
    std::vector<bool> flags;
    for (const char mark : marks)
        flags.push_back(mark == 'x');
    return flags;
}

// first and last are zero-based listing positions; count is the number of positions joined, last -
// first + 1.
struct RangeCase {
    const char* name;
    const char* marks;
    int first;
    int last;
    int count;
};

class SelectionRangeTest : public ::testing::TestWithParam<RangeCase> {};

// The range runs from the first selected flag through the last, and unselected entries inside it
// are joined too. A span wider than six is cut to first + 5. Example: '.x.......x' selects 1 and
// 9, so last becomes 6 and count 6.
TEST_P(SelectionRangeTest, SpansFirstToLastSelectedAtMostSix) {
    const JoinPlan plan = SelectionRange(Flags(GetParam().marks));
    EXPECT_EQ(plan.FirstPosition, GetParam().first);
    EXPECT_EQ(plan.LastPosition, GetParam().last);
    EXPECT_EQ(plan.JoinCount, GetParam().count);
}

// EndsSixApart 'x.....x' spans positions 0 to 6, seven in all, so it is cut to 0..5 just like
// EndsSevenApart; SixInARow is exactly six wide and stays 3..8.
INSTANTIATE_TEST_SUITE_P(Table, SelectionRangeTest,
                         ::testing::Values(RangeCase{"UnselectedInside", "..x.x.....", 2, 4, 3},
                                           RangeCase{"WideSelectionCut", ".x.......x", 1, 6, 6},
                                           RangeCase{"AllTen", "xxxxxxxxxx", 0, 5, 6},
                                           RangeCase{"ExactlyOne", ".....x....", 5, 5, 1},
                                           RangeCase{"OnlyTheLast", "......x", 6, 6, 1},
                                           RangeCase{"SingleEntryListing", "x", 0, 0, 1},
                                           RangeCase{"PairAtTheEnd", ".....xx", 5, 6, 2},
                                           RangeCase{"SixInARow", "...xxxxxx.", 3, 8, 6},
                                           RangeCase{"SevenInARow", "..xxxxxxx.", 2, 7, 6},
                                           RangeCase{"EndsSixApart", "x.....x", 0, 5, 6},
                                           RangeCase{"EndsSevenApart", "x......x", 0, 5, 6}),
                         [](const auto& row) { return std::string(row.param.name); });

// message is the whole what() text, compared exactly.
struct NoSelectionCase {
    const char* name;
    const char* marks;
    const char* message;
};

class NoSelectionTest : public ::testing::TestWithParam<NoSelectionCase> {};

// With nothing selected, the error carries the listing's length: seven entries give (7), one gives
// (1), an empty listing (0).
TEST_P(NoSelectionTest, IsTheListingsIndexError) {
    try {
        SelectionRange(Flags(GetParam().marks));
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoSelectionTest,
    ::testing::Values(NoSelectionCase{"SevenEntries", ".......", "List index out of bounds (7)"},
                      NoSelectionCase{"OneEntry", ".", "List index out of bounds (1)"},
                      NoSelectionCase{"EmptyListing", "", "List index out of bounds (0)"}),
    [](const auto& row) { return std::string(row.param.name); });

// Names longer than 20 characters, as the satellite receiver writes them.
const std::vector<std::string> LongNames = {
    "noaa19_20240301_0812_seg0.hpt", "noaa19_20240301_0812_seg1.hpt",
    "noaa19_20240301_0812_seg2.hpt", "noaa19_20240301_0812_seg3.hpt",
    "noaa19_20240301_0812_seg4.hpt", "noaa19_20240301_0812_seg5.hpt",
    "noaa19_20240301_0812_seg6.hpt", "noaa19_20240301_0812_seg7.hpt",
    "noaa19_20240301_0812_seg8.hpt", "noaa19_20240301_0812_seg9.hpt"};

// Short names, some 20 characters or fewer, among long ones; mixed extension case.
const std::vector<std::string> MixedNames = {
    "a.hpt", "pass_morning_segment_01.hpt", "b1234567890123456.HPT",
    "c.hpt", "pass_morning_segment_02.hpt", "d.Hpt"};

// SelectionRange sets the range, then PlanJoin gets the bare names and the full paths that
// CandidateList builds under dataFolder, with the output going under combinedFolder.
JoinPlan Planned(const std::vector<std::string>& names, const std::string& marks,
                 const std::string& dataFolder = "/data/pass",
                 const std::string& combinedFolder = "/data/Combined") {
    JoinPlan plan = SelectionRange(Flags(marks));
    PlanJoin(plan, names, CandidateList(names, dataFolder), combinedFolder);
    return plan;
}

// '..x.x.....' spans positions 2 to 4, so the unselected seg3 is joined as well; three inputs give
// '-combined-03'.
TEST(PlanJoinTest, TakesEveryPositionOfTheRangeInListingOrder) {
    const JoinPlan plan = Planned(LongNames, "..x.x.....");
    EXPECT_EQ(plan.JoinInputs,
              (std::vector<std::string>{"/data/pass/noaa19_20240301_0812_seg2.hpt",
                                        "/data/pass/noaa19_20240301_0812_seg3.hpt",
                                        "/data/pass/noaa19_20240301_0812_seg4.hpt"}));
    EXPECT_EQ(plan.OutputPath, "/data/Combined/noaa19_20240301_0812_seg2-combined-03.hpt");
    EXPECT_EQ(plan.DisplayName, "noaa19_20240301_0812_seg2-combined-03.hpt");
}

// The cut range is positions 1 to 6, so seg1 through seg6 are joined and the selected seg9 is left
// out.
TEST(PlanJoinTest, CutSelectionTakesTheFirstSix) {
    const JoinPlan plan = Planned(LongNames, ".x.......x");
    ASSERT_EQ(plan.JoinInputs.size(), 6u);
    EXPECT_EQ(plan.JoinInputs.front(), "/data/pass/noaa19_20240301_0812_seg1.hpt");
    EXPECT_EQ(plan.JoinInputs.back(), "/data/pass/noaa19_20240301_0812_seg6.hpt");
    EXPECT_EQ(plan.DisplayName, "noaa19_20240301_0812_seg1-combined-06.hpt");
}

// first and count are set on a plan directly, skipping SelectionRange, so they can lie outside the
// listing.
struct StrayRangeCase {
    const char* name;
    int first;
    int count;
    const char* message;
};

class StrayRangeTest : public ::testing::TestWithParam<StrayRangeCase> {};

// A range that does not fit the listing is refused, never read past it, even near INT_MAX.
TEST_P(StrayRangeTest, IsTheListingsIndexError) {
    // Only FirstPosition and JoinCount are set; every other field keeps its default.
    JoinPlan plan;
    plan.FirstPosition = GetParam().first;
    plan.JoinCount = GetParam().count;
    try {
        PlanJoin(plan, LongNames, CandidateList(LongNames, "/d"), "/c");
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

// The number in the message is first + count - 1, the last position asked: 8 + 3 - 1 = 10 on a
// ten-entry listing. 2147483647 + 6 - 1 = 2147483652 is wider than int, so the sum must not wrap.
INSTANTIATE_TEST_SUITE_P(Table, StrayRangeTest,
                         ::testing::Values(StrayRangeCase{"PastTheEnd", 8, 3,
                                                          "List index out of bounds (10)"},
                                           StrayRangeCase{"NearIntMax", 2147483647, 6,
                                                          "List index out of bounds (2147483652)"}),
                         [](const auto& row) { return std::string(row.param.name); });

// inputs are full paths under '/d'; displayName is the bare output name, checked again under
// '/data/Combined/'.
struct ShortNameCase {
    const char* name;
    const char* marks;
    std::vector<std::string> inputs;
    const char* displayName;
};

class ShortNamesTest : public ::testing::TestWithParam<ShortNameCase> {};

// Short names count like any other: input i is always the listing's entry at the
// first position + i.
TEST_P(ShortNamesTest, InputsFollowTheListing) {
    // Short and mixed-case names do not shift positions: '.x.x..' spans 1 to 3 and takes the
    // unselected b1234567890123456.HPT at position 2.
    const JoinPlan plan = Planned(MixedNames, GetParam().marks, "/d");
    EXPECT_EQ(plan.JoinInputs, GetParam().inputs);
    EXPECT_EQ(plan.DisplayName, GetParam().displayName);
    EXPECT_EQ(plan.OutputPath, std::string("/data/Combined/") + GetParam().displayName);
}

// ShortFirst shows that the output is named after the first input whatever its length: 'a.hpt'
// gives 'a-combined-02.hpt'.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortNamesTest,
    ::testing::Values(
        ShortNameCase{"ShortFirst",
                      "xx....",
                      {"/d/a.hpt", "/d/pass_morning_segment_01.hpt"},
                      "a-combined-02.hpt"},
        ShortNameCase{"ShortInside",
                      ".x.x..",
                      {"/d/pass_morning_segment_01.hpt", "/d/b1234567890123456.HPT", "/d/c.hpt"},
                      "pass_morning_segment_01-combined-03.hpt"},
        ShortNameCase{"ShortAtTheEndOfTheListing",
                      "....xx",
                      {"/d/pass_morning_segment_02.hpt", "/d/d.Hpt"},
                      "pass_morning_segment_02-combined-02.hpt"},
        ShortNameCase{"WholeListing",
                      "xxxxxx",
                      {"/d/a.hpt", "/d/pass_morning_segment_01.hpt", "/d/b1234567890123456.HPT",
                       "/d/c.hpt", "/d/pass_morning_segment_02.hpt", "/d/d.Hpt"},
                      "a-combined-06.hpt"}),
    [](const auto& row) { return std::string(row.param.name); });

// firstInput and outputPath are the exact strings expected, separators included.
struct FolderCase {
    const char* name;
    const char* dataFolder;
    const char* combinedFolder;
    const char* firstInput;
    const char* outputPath;
};

class PlanFoldersTest : public ::testing::TestWithParam<FolderCase> {};

// The separator goes in whatever the folder ends with; the name shown has no folder.
TEST_P(PlanFoldersTest, JoinsFolderAndNameWithOneSeparator) {
    // '.xx...' spans positions 1 and 2, so the first input is pass_morning_segment_01.hpt and the
    // count is 02.
    const JoinPlan plan =
        Planned(MixedNames, ".xx...", GetParam().dataFolder, GetParam().combinedFolder);
    EXPECT_EQ(plan.JoinInputs.front(), GetParam().firstInput);
    EXPECT_EQ(plan.OutputPath, GetParam().outputPath);
    EXPECT_EQ(plan.DisplayName, "pass_morning_segment_01-combined-02.hpt");
    EXPECT_EQ(plan.DisplayName.find('/'), std::string::npos);
}

// No separator is removed: a folder ending in '/' gives '//' in the path, and the root gives
// '//name'. DottedFolders shows that only the file name's extension is replaced, never a dot in a
// folder name.
INSTANTIATE_TEST_SUITE_P(
    Table, PlanFoldersTest,
    ::testing::Values(FolderCase{"Plain", "/data/pass", "/data/pass/Combined",
                                 "/data/pass/pass_morning_segment_01.hpt",
                                 "/data/pass/Combined/pass_morning_segment_01-combined-02.hpt"},
                      FolderCase{"TrailingSeparator", "/data/pass/", "/data/Combined/",
                                 "/data/pass//pass_morning_segment_01.hpt",
                                 "/data/Combined//pass_morning_segment_01-combined-02.hpt"},
                      FolderCase{"Root", "/", "/", "//pass_morning_segment_01.hpt",
                                 "//pass_morning_segment_01-combined-02.hpt"},
                      FolderCase{
                          "DottedFolders", "/data/v1.2", "/data/v1.2/Combined.old",
                          "/data/v1.2/pass_morning_segment_01.hpt",
                          "/data/v1.2/Combined.old/pass_morning_segment_01-combined-02.hpt"}),
    [](const auto& row) { return std::string(row.param.name); });

// The count is part of the name, so two joins from the same first input with different counts
// write to different files.
TEST(PlanJoinTest, DifferentCountsGiveDifferentNames) {
    const JoinPlan two = Planned(LongNames, "xx........");
    const JoinPlan three = Planned(LongNames, "x.x.......");
    EXPECT_EQ(two.DisplayName, "noaa19_20240301_0812_seg0-combined-02.hpt");
    EXPECT_EQ(three.DisplayName, "noaa19_20240301_0812_seg0-combined-03.hpt");
    EXPECT_NE(two.OutputPath, three.OutputPath);
}

TEST(CandidateListTest, HoldsEveryEntryAsAFullPathInListingOrder) {
    EXPECT_EQ(CandidateList(MixedNames, "/d"),
              (std::vector<std::string>{"/d/a.hpt", "/d/pass_morning_segment_01.hpt",
                                        "/d/b1234567890123456.HPT", "/d/c.hpt",
                                        "/d/pass_morning_segment_02.hpt", "/d/d.Hpt"}));
    // The root folder joined with a name gives '//a.hpt', the same rule as for any other folder.
    EXPECT_EQ(CandidateList({"a.hpt"}, "/"), std::vector<std::string>{"//a.hpt"});
    // An empty listing gives an empty list, not an error.
    EXPECT_TRUE(CandidateList({}, "/d").empty());
}

// path may hold folders; combined is the expected result, used for both the combined and the
// merged names.
struct NameCase {
    const char* path;
    int count;
    const char* combined;
};

// Prints the path and count, since NameCase has no name member for the printer above.
void PrintTo(const NameCase& row, std::ostream* out) {
    *out << row.path << ' ' << row.count;
}

class CombinedFileNameTest : public ::testing::TestWithParam<NameCase> {};

// The last extension, in any letter case, becomes '-combined-' plus the count in two digits and
// '.hpt'. 'a.b.hpt' keeps 'a.b', and the folders in '/data/x.y/seg.Hpt' stay as they are.
TEST_P(CombinedFileNameTest, ReplacesTheExtension) {
    EXPECT_EQ(CombinedFileName(GetParam().path, GetParam().count), GetParam().combined);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CombinedFileNameTest,
    ::testing::Values(
        NameCase{"pass_morning_segment_01.hpt", 3, "pass_morning_segment_01-combined-03.hpt"},
        NameCase{"A_VERY_LONG_SEGMENT_NAME.HPT", 2, "A_VERY_LONG_SEGMENT_NAME-combined-02.hpt"},
        NameCase{"/data/x.y/seg.Hpt", 6, "/data/x.y/seg-combined-06.hpt"},
        NameCase{"a.b.hpt", 4, "a.b-combined-04.hpt"}, NameCase{"s.hpt", 12, "s-combined-12.hpt"}));

// A merge's name drops ".hpt" in any letter case, and only that.
TEST(MergedFileNameTest, DropsOnlyAnHptExtension) {
    // Only a final '.hpt' in any case is dropped. 'pass.dat' keeps its extension and gets
    // '-merged-03.hpt'; 'a.hpt.hpt' loses only the last one. 'hpt' has no dot and stays whole, and
    // '.hpt' leaves an empty stem.
    const NameCase cases[] = {{"pass_01.hpt", 2, "pass_01-merged-02.hpt"},
                              {"PASS.HpT", 99, "PASS-merged-99.hpt"},
                              {"a.hpt.hpt", 1, "a.hpt-merged-01.hpt"},
                              {"pass.dat", 3, "pass.dat-merged-03.hpt"},
                              {"hpt", 1, "hpt-merged-01.hpt"},
                              {".hpt", 1, "-merged-01.hpt"}};
    for (const NameCase& c : cases)
        EXPECT_EQ(MergedFileName(c.path, c.count), c.combined) << c.path;
}

struct DigitsCase {
    int number;
    const char* text;
};

void PrintTo(const DigitsCase& row, std::ostream* out) {
    *out << row.number;
}

class TwoDigitsTest : public ::testing::TestWithParam<DigitsCase> {};

// Only numbers under ten get a leading zero; 100 keeps all three digits, nothing is cut.
TEST_P(TwoDigitsTest, PadsOneDigit) {
    EXPECT_EQ(TwoDigits(GetParam().number), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, TwoDigitsTest,
                         ::testing::Values(DigitsCase{0, "00"}, DigitsCase{2, "02"},
                                           DigitsCase{6, "06"}, DigitsCase{9, "09"},
                                           DigitsCase{10, "10"}, DigitsCase{12, "12"},
                                           DigitsCase{100, "100"}));

} // namespace
} // namespace tavrel
