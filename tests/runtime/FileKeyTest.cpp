#include "runtime/FileKey.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {
namespace {

void SetModified(const std::string& path, std::int64_t seconds, long nanoseconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A rewrite in place of the same size, with the modification time put back as it was, is
// another version: the change time tells it.
TEST(FileKeyTest, SameSizeRewriteWithTheOldModificationTimeIsAnotherVersion) {
    test::TempDir dir;
    const std::string path = dir.File("a.hpt");
    test::WriteFile(path, "abcd");
    SetModified(path, 1'765'000'000, 250);
    const auto before = KeyOf(path);
    ASSERT_TRUE(before);
    ::usleep(20'000); // a change time of its own, even on a coarse clock
    test::WriteFile(path, "wxyz");
    SetModified(path, 1'765'000'000, 250);
    const auto after = KeyOf(path);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size, before->size);
    EXPECT_EQ(after->modifiedSeconds, before->modifiedSeconds);
    EXPECT_NE(*after, *before);
}

// Far dates are kept exactly, seconds and nanoseconds apart (no nanosecond count overflows).
TEST(FileKeyTest, KeepsDatesBeyondTheRangeOfNanosecondCounts) {
    test::TempDir dir;
    const std::string path = dir.File("a.hpt");
    test::WriteFile(path, "x");
    constexpr std::int64_t Year2300 = 10'413'792'000;
    SetModified(path, Year2300, 999'999'999);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    if (st.st_mtim.tv_sec != Year2300)
        GTEST_SKIP() << "the file system cannot store that date";
    const auto key = KeyOf(path);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->modifiedSeconds, Year2300);
    EXPECT_EQ(key->modifiedNanoseconds, 999'999'999);
}

TEST(FileKeyTest, OneFileByPathLinkAndDescriptor) {
    test::TempDir dir;
    const std::string path = dir.File("a.hpt");
    test::WriteFile(path, "abc");
    ASSERT_EQ(::symlink(path.c_str(), dir.File("link.hpt").c_str()), 0);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto byDescriptor = KeyOfDescriptor(fd);
    ::close(fd);
    EXPECT_EQ(KeyOf(path), KeyOf(dir.File("link.hpt")));
    EXPECT_EQ(KeyOf(path), byDescriptor);
    EXPECT_FALSE(KeyOf(dir.File("missing.hpt")));
    EXPECT_FALSE(KeyOfDescriptor(-1));

    // Another file of the same size and times is still another file.
    test::WriteFile(dir.File("b.hpt"), "abc");
    EXPECT_NE(KeyOf(path), KeyOf(dir.File("b.hpt")));
}

} // namespace
} // namespace tavrel
