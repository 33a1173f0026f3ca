/*
 * Checks the file system helpers: FileExists and DirectoryExists against each kind of entry,
 * CreateDir, SetCurrentDir and GetCurrentDir with their error codes, paths holding a NUL byte, and
 * the BareName, FolderPart and FolderOf splits. FileSystemTest fills a temporary folder in SetUp
 * with a file, an empty file, a folder and three symlinks. Parameterized tables then run one check
 * per entry or failing path. CurrentDirTest puts the working folder back in TearDown, so a test
 * that moves it does not affect the next.
 */
#include "runtime/FileSystem.h"
#include "runtime/FileHandle.h"
#include "runtime/InOutError.h"
#include "tests/support/TestFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavrel {
namespace {

// Names a row of a table in test output.
template <class Row>
requires requires(const Row& row) {
    row.name;
}
// gtest finds this by argument-dependent lookup and prints a row by its name.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// A folder holding one of each kind of entry the existence tests tell apart.
class FileSystemTest : public ::testing::Test {
protected:
    // Each link is made after its target, except dangling, which points to an entry that is never
    // created.
    void SetUp() override {
        test::WriteFile(dir.File("segment.hpt"), "x");
        test::WriteFile(dir.File("empty.hpt"), "");
        std::filesystem::create_directory(dir.File("folder.hpt"));
        std::filesystem::create_symlink(dir.File("segment.hpt"), dir.File("link-to-file"));
        std::filesystem::create_symlink(dir.File("folder.hpt"), dir.File("link-to-folder"));
        std::filesystem::create_symlink(dir.File("gone"), dir.File("dangling"));
    }

    test::TempDir dir;
};

struct ExistenceCase {
    const char* name;
    const char* entry; // inside the fixture's folder; nullptr for the empty path
    bool file;
    bool folder;
};

class ExistenceTest : public FileSystemTest, public ::testing::WithParamInterface<ExistenceCase> {};

TEST_P(ExistenceTest, TellsFilesFromFolders) {
    // A null entry stands for the empty path, which the table expects to be neither a file nor a
    // folder.
    const std::string path = GetParam().entry ? dir.File(GetParam().entry) : std::string();
    EXPECT_EQ(FileExists(path), GetParam().file);
    EXPECT_EQ(DirectoryExists(path), GetParam().folder);
}

// Links are expected to count as their target. A dangling link, and a path running through a file,
// are expected to count as neither.
INSTANTIATE_TEST_SUITE_P(
    Table, ExistenceTest,
    ::testing::Values(ExistenceCase{"File", "segment.hpt", true, false},
                      ExistenceCase{"EmptyFile", "empty.hpt", true, false},
                      ExistenceCase{"Folder", "folder.hpt", false, true},
                      ExistenceCase{"Missing", "missing.hpt", false, false},
                      ExistenceCase{"LinkToFile", "link-to-file", true, false},
                      ExistenceCase{"LinkToFolder", "link-to-folder", false, true},
                      ExistenceCase{"DanglingLink", "dangling", false, false},
                      ExistenceCase{"UnderAFile", "segment.hpt/x", false, false},
                      ExistenceCase{"EmptyPath", nullptr, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FileSystemTest, SeesTheFolderItself) {
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_TRUE(DirectoryExists("/"));
    // The root is a folder, so it is not a file.
    EXPECT_FALSE(FileExists("/"));
}

TEST_F(FileSystemTest, CreateDirMakesOneLevel) {
    CreateDir(dir.File("Combined"));
    EXPECT_TRUE(DirectoryExists(dir.File("Combined")));
}

struct CreateDirCase {
    const char* name;
    const char* entry; // nullptr for the empty path
    int code;
};

class CreateDirFailureTest : public FileSystemTest,
                             public ::testing::WithParamInterface<CreateDirCase> {};

TEST_P(CreateDirFailureTest, ThrowsTheErrorOfTheFailure) {
    const std::string path = GetParam().entry ? dir.File(GetParam().entry) : std::string();
    try {
        CreateDir(path);
        ADD_FAILURE() << "no error for " << path;
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), GetParam().code);
        // The message must be the standard text for the expected code.
        EXPECT_EQ(error.what(), InOutErrorMessage(GetParam().code));
    }
}

// A missing parent and a parent that is a file are expected as ErrorInvalidFilename; an existing
// entry, whether folder or file, is expected as the raw EEXIST.
INSTANTIATE_TEST_SUITE_P(
    Table, CreateDirFailureTest,
    ::testing::Values(CreateDirCase{"ParentMissing", "missing/Combined", ErrorInvalidFilename},
                      CreateDirCase{"ParentIsAFile", "segment.hpt/Combined", ErrorInvalidFilename},
                      CreateDirCase{"FolderExists", "folder.hpt", EEXIST},
                      CreateDirCase{"FileExists", "segment.hpt", EEXIST},
                      CreateDirCase{"EmptyPath", nullptr, ErrorInvalidFilename}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FileSystemTest, CreateDirInAFolderWithoutWriteAccessIsDenied) {
    const std::string locked = dir.File("locked");
    std::filesystem::create_directory(locked);
    test::GiveToUnprivilegedUser(dir.Path());
    ::chmod(locked.c_str(), 0555);
    const int code = test::InChildProcess([&] {
        try {
            CreateDir(locked + "/Combined");
        } catch (const EInOutError& error) {
            return error.ErrorCode();
        }
        // 0 means no error was thrown, which fails the check below.
        return 0;
    });
    EXPECT_EQ(code, ErrorAccessDenied);
    EXPECT_FALSE(DirectoryExists(locked + "/Combined"));
}

// Puts the working folder back after a test moved it.
class CurrentDirTest : public FileSystemTest {
protected:
    void TearDown() override { std::filesystem::current_path(start_); }

private:
    // Captured when the fixture is built, before SetUp or the test can move the working folder.
    std::filesystem::path start_ = std::filesystem::current_path();
};

TEST_F(CurrentDirTest, ReportsTheFolderEntered) {
    // Resolved before the move, since the expected value is the resolved path; the temporary
    // folder may sit under a symlink.
    const std::string canonical = std::filesystem::canonical(dir.File("folder.hpt")).string();
    SetCurrentDir(dir.File("folder.hpt"));
    EXPECT_EQ(GetCurrentDir(), canonical);
    EXPECT_EQ(std::filesystem::current_path().string(), canonical);

    SetCurrentDir("/");
    EXPECT_EQ(GetCurrentDir(), "/");
}

TEST_F(CurrentDirTest, ReportsAPathLongerThanAPage) {
    // Longer than the buffer GetCurrentDir tries first, so it has to grow it. Built and
    // removed one level at a time: the whole path is too long for most calls.
    std::string path = std::filesystem::canonical(dir.Path()).string();
    // Starting from the resolved path keeps the built string equal to what GetCurrentDir reports.
    std::filesystem::current_path(path);
    const std::string level(200, 'd');
    int depth = 0;
    // Each level adds 201 bytes, with slash. mkdir and chdir use the single relative name, so no
    // call is given the whole path.
    while (path.size() < 4400) {
        ASSERT_EQ(::mkdir(level.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(level.c_str()), 0);
        path += "/" + level;
        ++depth;
    }
    EXPECT_EQ(GetCurrentDir(), path);
    // Climbs back one level at a time and removes each folder on the way.
    for (; depth > 0; --depth) {
        ASSERT_EQ(::chdir(".."), 0);
        ASSERT_EQ(::rmdir(level.c_str()), 0);
    }
}

struct SetCurrentDirCase {
    const char* name;
    const char* entry; // nullptr for the empty path
    int code;
};

class SetCurrentDirFailureTest : public CurrentDirTest,
                                 public ::testing::WithParamInterface<SetCurrentDirCase> {};

TEST_P(SetCurrentDirFailureTest, ThrowsAndStaysWhereItWas) {
    // Taken first, so a failed change can be checked to leave the working folder unchanged.
    const std::string before = GetCurrentDir();
    const std::string path = GetParam().entry ? dir.File(GetParam().entry) : std::string();
    try {
        SetCurrentDir(path);
        ADD_FAILURE() << "no error for " << path;
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), GetParam().code);
    }
    EXPECT_EQ(GetCurrentDir(), before);
}

// Only a missing final entry is expected to be ErrorFileNotFound; a missing parent, a file or the
// empty path are expected to be ErrorInvalidFilename.
INSTANTIATE_TEST_SUITE_P(
    Table, SetCurrentDirFailureTest,
    ::testing::Values(SetCurrentDirCase{"Missing", "missing", ErrorFileNotFound},
                      SetCurrentDirCase{"ParentMissing", "missing/deeper", ErrorInvalidFilename},
                      SetCurrentDirCase{"AFile", "segment.hpt", ErrorInvalidFilename},
                      SetCurrentDirCase{"EmptyPath", nullptr, ErrorInvalidFilename}),
    [](const auto& row) { return std::string(row.param.name); });

// Cut at its NUL byte, each path names an entry that exists: no call may take that entry
// for the one meant, as a location file with a damaged line would have it do.
TEST_F(CurrentDirTest, APathWithANulByteIsAnInvalidName) {
    const std::string nul(1, '\0');
    const std::string file = dir.File("segment.hpt") + nul + "/Combined/a-combined-02.hpt";
    const std::string folder = dir.File("folder.hpt") + nul + "junk";
    const std::string newFolder = dir.File("Combined") + nul + "junk";
    // A usable path may not hold a NUL byte.
    EXPECT_FALSE(IsUsablePath(file));
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(folder));
    const std::string before = GetCurrentDir();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Open", [&] { FileHandle::Open(file, O_WRONLY | O_CREAT | O_TRUNC); }},
        {"SetCurrentDir", [&] { SetCurrentDir(folder); }},
        {"CreateDir", [&] { CreateDir(newFolder); }},
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            ADD_FAILURE() << name << ": no error";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.ErrorCode(), ErrorInvalidFilename) << name;
        }
    }
    // segment.hpt still holds "x", so Open did not truncate the entry named by the part before the
    // NUL.
    EXPECT_EQ(test::ReadFile(dir.File("segment.hpt")), "x");
    EXPECT_EQ(GetCurrentDir(), before);
    // Combined was not created from the part before the NUL.
    EXPECT_FALSE(DirectoryExists(dir.File("Combined")));
}

} // namespace
} // namespace tavrel

namespace tavrel {
namespace {

// The parts of a path a name is split into, for a bare name, an entry of the root and
// entries further down.
TEST(PathPartsTest, SplitAtTheLastSlash) {
    struct Case {
        const char* path;
        const char* bare;
        const char* folderPart;
        const char* folderOf;
    };
    const Case cases[] = {
        {"a.hpt", "a.hpt", "", "."},
        {"/a.hpt", "a.hpt", "/", "/"},
        {"/data/a.hpt", "a.hpt", "/data/", "/data"},
        {"data/sub/a.hpt", "a.hpt", "data/sub/", "data/sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BareName(c.path), c.bare);
        EXPECT_EQ(FolderPart(c.path), c.folderPart);
        EXPECT_EQ(FolderOf(c.path), c.folderOf);
    }
}

} // namespace
} // namespace tavrel
