/*
 * Checks SaveLocations. Saved bytes must be exactly two lines ended by CR LF, must load back and
 * must leave no other entry in the folder. A new file must get its mode from the umask, and a
 * replaced file keeps its mode, its symlink and, when run as root, its owner. On failure the right
 * EInOutError comes out, the old file stays whole and no temporary remains; a read-only folder for
 * an unprivileged user and a file size limit are tried in child processes.
 */
#include "runtime/InOutError.h"
#include "settings/FolderState.h"
#include "tests/settings/FolderEntries.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavrel {
namespace {

using test::FolderEntries;

// The only entry a save may leave in the home folder.
const std::vector<std::string> OnlyTheFile = {"tavr.loc"};

struct WriteCase {
    const char* name;
    std::string data;
    std::string combined;
};

// Names a row in test output instead of dumping its bytes.
void PrintTo(const WriteCase& row, std::ostream* out) {
    *out << row.name;
}

class SaveBytesTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SaveBytesTest, TwoLinesEndedByCrLfAndNothingElse) {
    const WriteCase& c = GetParam();
    test::TempDir dir;
    FolderState folders = StartFolders(dir.Path());
    folders.DataFolder = c.data;
    folders.CombinedFolder = c.combined;

    SaveLocations(folders);

    const std::string bytes = test::ReadFile(LocationFilePath(folders));
    EXPECT_EQ(bytes, c.data + "\r\n" + c.combined + "\r\n");
    // Each line adds two bytes, so the size is the content length plus 4; "/d" and "" give 6
    // bytes.
    EXPECT_EQ(bytes.size(), c.data.size() + c.combined.size() + 4);
    // A successful save leaves no temporary file behind.
    EXPECT_EQ(FolderEntries(dir.Path()), OnlyTheFile);

    // Loading the saved file must give back both folders.
    FolderState loaded = StartFolders(dir.Path());
    LoadLocations(loaded);
    EXPECT_EQ(loaded.DataFolder, c.data);
    EXPECT_EQ(loaded.CombinedFolder, c.combined);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SaveBytesTest,
    ::testing::Values(WriteCase{"Plain", "/home/user/hrpt", "/home/user/hrpt/Combined"},
                      WriteCase{"BothEmpty", "", ""}, WriteCase{"DataEmpty", "", "/c"},
                      WriteCase{"CombinedEmpty", "/d", ""},
                      WriteCase{"Root", "/", "//Combined/Combined"},
                      WriteCase{"HighBytes", "/d\xE9j\xE0", "/\x80\xFF"},
                      WriteCase{"Long", std::string(5000, 'd'), std::string(9000, 'c')}),
    [](const ::testing::TestParamInfo<WriteCase>& row) { return row.param.name; });

TEST(SaveLocationsTest, FirstRunHoldsTheStartFolderTwice) {
    test::TempDir dir;
    SaveLocations(StartFolders(dir.Path()));
    EXPECT_EQ(test::ReadFile(dir.File("tavr.loc")), dir.Path() + "\r\n" + dir.Path() + "\r\n");
}

// The old file is longer and has a third line; nothing of its tail may remain.
TEST(SaveLocationsTest, ReplacesALongerFileWhole) {
    test::TempDir dir;
    FolderState folders = StartFolders(dir.Path());
    test::WriteFile(LocationFilePath(folders),
                    std::string(3000, 'x') + "\r\n/old/combined\r\n/third line\r\n");
    folders.DataFolder = "/d";
    folders.CombinedFolder = "/c";
    SaveLocations(folders);
    EXPECT_EQ(test::ReadFile(LocationFilePath(folders)), "/d\r\n/c\r\n");
    EXPECT_EQ(FolderEntries(dir.Path()), OnlyTheFile);
}

TEST(SaveLocationsTest, NewFileGetsTheUsualModeForTheUmask) {
    test::TempDir dir;
    const FolderState folders = StartFolders(dir.Path());
    // The expected 0640 is 0666 with the umask bits 027 cleared; the previous umask is restored
    // right after the save.
    const mode_t previous = ::umask(027);
    SaveLocations(folders);
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(::stat(LocationFilePath(folders).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// What lies at tavr.loc before the save, and where the saved bytes must end up.
struct KeptCase {
    const char* name;
    mode_t mode;       // of the file replaced; 0 when there is none
    const char* link;  // tavr.loc is a link to this, relative to the other folder; or null
    bool linkAbsolute; // the link holds the full path rather than a relative one
};

TEST(SaveLocationsTest, KeepsTheModeAndTheLinksOfWhatItReplaces) {
    const KeptCase cases[] = {
        {"file of mode 0600", 0600, nullptr, false},
        {"file of mode 0640", 0640, nullptr, false},
        {"link into another folder", 0604, "real.loc", true},
        {"relative link into another folder", 0600, "real.loc", false},
        {"link that leads nowhere", 0, "missing.loc", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        test::TempDir home;
        test::TempDir other;
        FolderState folders = StartFolders(home.Path());
        const std::string location = LocationFilePath(folders);
        // With a link, the bytes must land in its target in the other folder; without one, in
        // tavr.loc itself.
        const std::string target = row.link != nullptr ? other.File(row.link) : location;
        if (row.mode != 0) {
            test::WriteFile(target, "/old\r\n/old\r\n");
            ASSERT_EQ(::chmod(target.c_str(), row.mode), 0);
        }
        if (row.link != nullptr) {
            // The relative link goes up one level and then into the other folder by its name.
            const std::string relative =
                "../" + std::filesystem::path(other.Path()).filename().string() + "/" + row.link;
            std::filesystem::create_symlink(row.linkAbsolute ? target : relative, location);
        }
        folders.DataFolder = "/d";
        folders.CombinedFolder = "/c";
        // Under umask 022 the file that replaces the dangling link gets 0644, since there is no
        // old file to take a mode from.
        const mode_t previous = ::umask(022);
        SaveLocations(folders);
        ::umask(previous);

        EXPECT_EQ(test::ReadFile(target), "/d\r\n/c\r\n");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // Masking with 07777 makes the setuid, setgid and sticky bits count as well.
        EXPECT_EQ(st.st_mode & 07777, row.mode != 0 ? row.mode : 0644u);
        // tavr.loc must still be a link after the save, not a plain file put in its place.
        EXPECT_EQ(std::filesystem::is_symlink(location), row.link != nullptr);
        // Nothing is left beside either file.
        EXPECT_EQ(FolderEntries(home.Path()), OnlyTheFile);
        if (row.link != nullptr) {
            // The other folder holds only the target, so no temporary was left there either.
            EXPECT_EQ(FolderEntries(other.Path()), std::vector<std::string>{row.link});
        }
    }
}

// Root may hand the file back to its owner; another user keeps their own file.
TEST(SaveLocationsTest, KeepsTheOwnerOfTheFileItReplaces) {
    // Skips unless the effective uid is 0; the file is given uid and gid 65534, and the save must
    // keep both.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    test::TempDir dir;
    FolderState folders = StartFolders(dir.Path());
    test::WriteFile(LocationFilePath(folders), "/old\r\n/old\r\n");
    ASSERT_EQ(::chown(LocationFilePath(folders).c_str(), 65534, 65534), 0);
    SaveLocations(folders);
    struct stat st {};
    ASSERT_EQ(::stat(LocationFilePath(folders).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

// Passes only when SaveLocations throws an EInOutError with both the given code and message.
void ExpectSaveError(const FolderState& folders, int code, const std::string& message) {
    try {
        SaveLocations(folders);
        ADD_FAILURE() << "save should fail with " << code;
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), code);
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(SaveLocationsErrorTest, MissingHomeFolderIsAnInvalidName) {
    test::TempDir dir;
    // The home folder does not exist, so the save creates nothing and the temp dir stays empty.
    ExpectSaveError(StartFolders(dir.File("gone")), ErrorInvalidFilename, "Invalid filename");
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// The rename is the step that fails here, after the new file was written.
TEST(SaveLocationsErrorTest, FolderInTheFilesPlaceIsDeniedAndNothingIsLeft) {
    test::TempDir dir;
    const FolderState folders = StartFolders(dir.Path());
    std::filesystem::create_directory(LocationFilePath(folders));
    ExpectSaveError(folders, ErrorAccessDenied, "File access denied");
    // The directory in the file's place stays, and the temporary written before the failed rename
    // is gone.
    EXPECT_EQ(FolderEntries(dir.Path()), OnlyTheFile);
    EXPECT_TRUE(std::filesystem::is_directory(LocationFilePath(folders)));
}

// Each test starts with oldBytes_ in the file and different folders in memory, so the content
// tells a failed save from a successful one.
class FailedSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        folders_ = StartFolders(dir_.Path());
        test::WriteFile(LocationFilePath(folders_), oldBytes_);
        // A 200-byte data line makes the new file 217 bytes, more than the 64-byte limit in
        // ShortWriteIsDiskFull.
        folders_.DataFolder = std::string(200, 'd');
        folders_.CombinedFolder = "/new/combined";
    }

    // Runs a save in a child process and returns 0 when it failed with `code`.
    int SaveInChild(int code, bool unprivileged, const std::function<void()>& prepare) {
        return test::InChildProcess(
            [&] {
                prepare();
                try {
                    SaveLocations(folders_);
                    return 1;
                } catch (const EInOutError& e) {
                    // The exit value is 1 when no error was thrown, 2 when the code or the message
                    // (compared with InOutErrorMessage) is wrong, and 0 otherwise.
                    return e.ErrorCode() == code && std::string(e.what()) == InOutErrorMessage(code)
                               ? 0
                               : 2;
                }
            },
            unprivileged);
    }

    // After a failed save the old bytes remain and no temporary is left.
    void ExpectOldFileIntact() {
        EXPECT_EQ(test::ReadFile(LocationFilePath(folders_)), oldBytes_);
        EXPECT_EQ(FolderEntries(dir_.Path()), OnlyTheFile);
    }

    test::TempDir dir_;
    FolderState folders_;
    const std::string oldBytes_ = "/old/data\r\n/old/combined\r\n";
};

TEST_F(FailedSaveTest, ReadOnlyHomeFolderIsDenied) {
    test::GiveToUnprivilegedUser(dir_.Path());
    // Mode 0555 takes away write permission, so no temporary can be created in the folder; the
    // child runs unprivileged, since root is not held back by permission bits.
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
    EXPECT_EQ(SaveInChild(ErrorAccessDenied, true, [] {}), 0);
    ExpectOldFileIntact();
}

// A file size limit makes the write stop partway, as a full disk does.
TEST_F(FailedSaveTest, ShortWriteIsDiskFull) {
    EXPECT_EQ(SaveInChild(ErrorDiskFull, false,
                          [] {
                              ::signal(SIGXFSZ, SIG_IGN);
                              // Both the soft and the hard limit are 64 bytes.
                              const rlimit limit{64, 64};
                              ::setrlimit(RLIMIT_FSIZE, &limit);
                          }),
              0);
    ExpectOldFileIntact();
}

} // namespace
} // namespace tavrel
