/*
 * Checks the folder rules in three parts. StartFolders seeds both folders from one start path and
 * makes a home folder with a separator added, and LocationFilePath puts tavr.loc in that home.
 * ApplyFolderChange stores a new folder in the slot picked by BrowseTarget, runs the show callback
 * only for the combined target and then rewrites the location file. Parameterised rows cover both
 * targets with new, unchanged and root values, and further tests cover a failing save and an empty
 * callback.
 */
#include "settings/FolderState.h"
#include "runtime/InOutError.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tavrel {
namespace {

// The separator is added without looking at the path, so "/home/user/hrpt" becomes
// "/home/user/hrpt/" and the location file sits directly inside it.
TEST(StartFoldersTest, BothFoldersAreTheStartFolderAndHomeAddsOneSeparator) {
    const FolderState folders = StartFolders("/home/user/hrpt");
    EXPECT_EQ(folders.BrowseTarget, 0);
    EXPECT_EQ(folders.DataFolder, "/home/user/hrpt");
    EXPECT_EQ(folders.CombinedFolder, "/home/user/hrpt");
    EXPECT_EQ(folders.HomeFolder, "/home/user/hrpt/");
    EXPECT_EQ(LocationFilePath(folders), "/home/user/hrpt/tavr.loc");
}

// The path already ends in a separator and one is still added: "/" plus "/" gives "//", and the
// file path becomes "//tavr.loc".
TEST(StartFoldersTest, RootGivesADoubledSeparator) {
    const FolderState folders = StartFolders("/");
    EXPECT_EQ(folders.DataFolder, "/");
    EXPECT_EQ(folders.CombinedFolder, "/");
    EXPECT_EQ(folders.HomeFolder, "//");
    EXPECT_EQ(LocationFilePath(folders), "//tavr.loc");
}

// One row holds the target (0 for data, 1 for combined, as the rows use them), the folder given,
// both folders expected afterwards and how often the show callback must run.
struct ChangeCase {
    const char* name;
    int browseTarget;
    std::string newFolder;
    std::string expectedData;
    std::string expectedCombined;
    int expectedShowCalls;
};

// Names a row in test output instead of dumping its bytes.
void PrintTo(const ChangeCase& row, std::ostream* out) {
    *out << row.name;
}

class ApplyFolderChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ApplyFolderChangeTest, SetsTheTargetFolderAndAlwaysRewritesTheFile) {
    const ChangeCase& c = GetParam();
    test::TempDir dir;
    // The temp dir is the home, so the save lands there; the two folders get distinct start values
    // so that a row can tell which one changed.
    FolderState folders = StartFolders(dir.Path());
    folders.DataFolder = "/start/data";
    folders.CombinedFolder = "/start/combined";
    folders.BrowseTarget = c.browseTarget;
    // A stale file shows whether the rule wrote at all.
    test::WriteFile(LocationFilePath(folders), "stale\r\nstale\r\n");

    int showCalls = 0;
    // The lambda counts the callback's calls; rows expect one call for target 1 and none for
    // target 0, even when the value does not change.
    ApplyFolderChange(folders, c.newFolder, [&showCalls] { ++showCalls; });

    EXPECT_EQ(folders.DataFolder, c.expectedData);
    EXPECT_EQ(folders.CombinedFolder, c.expectedCombined);
    EXPECT_EQ(folders.BrowseTarget, c.browseTarget);
    EXPECT_EQ(showCalls, c.expectedShowCalls);
    // Expected bytes follow the save format, data line then combined line, each ended by CR LF,
    // and they replace the stale content even when nothing changed.
    EXPECT_EQ(test::ReadFile(LocationFilePath(folders)),
              c.expectedData + "\r\n" + c.expectedCombined + "\r\n");
}

// The generator lambda turns each row's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Targets, ApplyFolderChangeTest,
    ::testing::Values(
        ChangeCase{"DataNew", 0, "/new", "/new", "/start/combined", 0},
        ChangeCase{"DataUnchanged", 0, "/start/data", "/start/data", "/start/combined", 0},
        ChangeCase{"DataRoot", 0, "/", "/", "/start/combined", 0},
        ChangeCase{"CombinedNew", 1, "/new", "/start/data", "/new", 1},
        ChangeCase{"CombinedUnchanged", 1, "/start/combined", "/start/data", "/start/combined", 1}),
    [](const ::testing::TestParamInfo<ChangeCase>& row) { return row.param.name; });

// A start folder that does not exist makes the save fail with ErrorInvalidFilename; the loop
// checks both targets in the same temp dir.
TEST(ApplyFolderChangeRuleTest, NewValueStaysWhenTheSaveFails) {
    test::TempDir dir;
    for (const int target : {0, 1}) {
        SCOPED_TRACE(target);
        FolderState folders = StartFolders(dir.File("missing"));
        folders.BrowseTarget = target;
        int showCalls = 0;
        try {
            ApplyFolderChange(folders, "/new", [&showCalls] { ++showCalls; });
            ADD_FAILURE() << "the save should fail";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), ErrorInvalidFilename);
        }
        // The new value is stored although the save threw, and showCalls equals target because the
        // callback still ran once for target 1.
        EXPECT_EQ(target == 0 ? folders.DataFolder : folders.CombinedFolder, "/new");
        EXPECT_EQ(showCalls, target);
    }
}

// An empty std::function as the callback is accepted in combined mode; the save still writes, with
// the start folder still on the data line.
TEST(ApplyFolderChangeRuleTest, CombinedModeWorksWithoutAButtonToShow) {
    test::TempDir dir;
    FolderState folders = StartFolders(dir.Path());
    folders.BrowseTarget = 1;
    ApplyFolderChange(folders, "/new", {});
    EXPECT_EQ(folders.CombinedFolder, "/new");
    EXPECT_EQ(test::ReadFile(LocationFilePath(folders)), dir.Path() + "\r\n/new\r\n");
}

} // namespace
} // namespace tavrel
