// A new file that takes its name only when complete and on the disk, unnamed until then
// where the file system allows and of a hidden name of its own where it does not.
#include "runtime/SafeFile.h"
#include "runtime/InOutError.h"
#include "tests/settings/FolderEntries.h"
#include "tests/support/RecordedCalls.h"
#include "tests/support/TestFiles.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::FolderEntries;
using Names = std::vector<std::string>;

// The two ways the file is made: no name at all, or a hidden name of its own.
class SafeFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (Unnamed()) {
            const int fd = ::open(dir_.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd < 0)
                GTEST_SKIP() << "the file system of " << dir_.Path() << " makes no unnamed files";
            ::close(fd);
        } else {
            hidden_.emplace();
        }
    }
    bool Unnamed() const { return GetParam(); }
    std::string Path() const { return dir_.File("a.hpt"); }

    test::TempDir dir_;
    std::optional<test::NoUnnamedFiles> hidden_;
};

TEST_P(SafeFileTest, SyncsTheFileBeforeItTakesItsNameAndTheFolderAfter) {
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replacing" : "new");
        if (replace)
            test::WriteFile(Path(), "older");
        test::CallRecord record;
        SafeFile file(Path());
        file.WriteAll("new bytes");
        EXPECT_TRUE(file.Commit(replace));
        const Names named = !Unnamed() ? Names{"rename hidden a.hpt"}
                            : replace  ? Names{"link hidden", "rename hidden a.hpt"}
                                       : Names{"link a.hpt"};
        Names expected{"fsync file"};
        expected.insert(expected.end(), named.begin(), named.end());
        expected.push_back("fsync folder");
        EXPECT_EQ(record.Calls(), expected);
        EXPECT_EQ(test::ReadFile(Path()), "new bytes");
        EXPECT_EQ(FolderEntries(dir_.Path()), Names{"a.hpt"});
    }
}

TEST_P(SafeFileTest, HasNoNameOfItsOwnWhereItCanAndLeavesNothingWhenGivenUp) {
    {
        SafeFile file(Path());
        file.WriteAll(std::string(100'000, 'x'));
        const Names entries = FolderEntries(dir_.Path());
        if (Unnamed()) {
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_TRUE(entries[0].starts_with(".a.hpt.")) << entries[0];
        }
    }
    EXPECT_TRUE(FolderEntries(dir_.Path()).empty());
}

TEST_P(SafeFileTest, WithoutReplaceAnExistingNameIsLeftAlone) {
    const std::string target = dir_.File("target");
    struct Case {
        const char* what;
        std::function<void()> make;
        Names entries;
    };
    const Case cases[] = {
        {"a file", [&] { test::WriteFile(Path(), "older"); }, {"a.hpt"}},
        {"a link that leads nowhere", [&] { fs::create_symlink(target, Path()); }, {"a.hpt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        {
            SafeFile file(Path());
            file.WriteAll("new");
            EXPECT_FALSE(file.Commit(false));
        }
        EXPECT_EQ(FolderEntries(dir_.Path()), c.entries);
        EXPECT_FALSE(fs::exists(target));
        fs::remove(Path());
    }
}

TEST_P(SafeFileTest, ReplacingKeepsModeAndOwnerAndReplacesALinkItself) {
    test::WriteFile(Path(), "older");
    ASSERT_EQ(::chmod(Path().c_str(), 0604), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(Path().c_str(), 65534, 65534), 0);
    }
    const mode_t umask = ::umask(022);
    {
        SafeFile file(Path());
        file.WriteAll("new");
        EXPECT_TRUE(file.Commit(true));
    }
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(test::ReadFile(Path()), "new");

    // A link is replaced by the new file; what it led to stays as it was.
    const std::string target = dir_.File("target");
    test::WriteFile(target, "kept");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    fs::remove(Path());
    fs::create_symlink(target, Path());
    {
        SafeFile file(Path());
        file.WriteAll("new");
        EXPECT_TRUE(file.Commit(true));
    }
    ::umask(umask);
    EXPECT_FALSE(fs::is_symlink(Path()));
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u); // a new file's mode, not the link target's
    EXPECT_EQ(test::ReadFile(target), "kept");
    EXPECT_EQ(FolderEntries(dir_.Path()), (Names{"a.hpt", "target"}));
}

TEST_P(SafeFileTest, FailureLeavesTheNameAsItWasAndNothingElse) {
    // The name is the step that fails: a folder is in the way.
    fs::create_directory(Path());
    try {
        SafeFile file(Path());
        file.WriteAll("new");
        (void)file.Commit(true);
        ADD_FAILURE() << "a folder was replaced";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), ErrorAccessDenied);
    }
    EXPECT_EQ(FolderEntries(dir_.Path()), Names{"a.hpt"});
    EXPECT_TRUE(fs::is_directory(Path()));

    try {
        SafeFile file(dir_.File("missing/a.hpt"));
        ADD_FAILURE() << "a file was made in a missing folder";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), ErrorInvalidFilename);
    }
}

// SIGKILL, the OOM killer or a power cut give no chance to clean up: a file without a name
// leaves nothing. (A hidden name stays where the file system makes no unnamed files.)
TEST(SafeFileKilledTest, KilledWriterLeavesNothing) {
    test::TempDir dir;
    const int probe = ::open(dir.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "the file system of " << dir.Path() << " makes no unnamed files";
    ::close(probe);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        SafeFile file(dir.File("a.hpt"));
        file.WriteAll(std::string(1 << 20, 'x'));
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, SafeFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& way) {
                             return way.param ? "Unnamed" : "HiddenName";
                         });

} // namespace
} // namespace tavrel
