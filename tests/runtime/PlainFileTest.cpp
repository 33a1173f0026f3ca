#include "runtime/PlainFile.h"
#include "runtime/InOutError.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <string>

namespace tavrel {
namespace {

// The error number a read of `path` within `maxSize` fails with; 0 when it succeeds.
int ReadFailure(const std::string& path, std::int64_t maxSize) {
    try {
        ReadPlainFile(path, maxSize);
    } catch (const EInOutError& error) {
        return error.ErrorCode();
    }
    return 0;
}

struct OddCase {
    const char* name;
    test::OddEntry kind;
};

class NoPlainFileTest : public ::testing::TestWithParam<OddCase> {
protected:
    test::TempDir dir;
};

// Refused at once, the pipe without waiting for a writer, the device before a byte of it
// is read; a socket cannot even be opened.
TEST_P(NoPlainFileTest, IsRefusedWithoutWaiting) {
    const std::string path = dir.File("a.thumb.jpg");
    test::MakeOddEntry(GetParam().kind, path);
    const test::Watchdog watchdog(10);
    const int expected = GetParam().kind == test::OddEntry::Socket ? ENXIO : int{ErrorAccessDenied};
    EXPECT_EQ(ReadFailure(path, AnySize), expected);
    try {
        OpenPlainFile(path, AnySize);
        ADD_FAILURE() << "opened " << path;
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NoPlainFileTest,
                         ::testing::Values(OddCase{"NamedPipe", test::OddEntry::NamedPipe},
                                           OddCase{"EndlessDevice", test::OddEntry::EndlessDevice},
                                           OddCase{"Socket", test::OddEntry::Socket},
                                           OddCase{"Folder", test::OddEntry::Folder}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PlainFileTest, ReadsAFileUpToTheBoundAndRefusesOneAbove) {
    test::TempDir dir;
    const std::string bytes = "0123456789";
    test::WriteFile(dir.File("ten"), bytes);
    const std::vector<unsigned char> read = ReadPlainFile(dir.File("ten"), 10);
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    EXPECT_TRUE(ReadPlainFile(dir.File("ten"), AnySize).size() == bytes.size());
    EXPECT_EQ(ReadFailure(dir.File("ten"), 9), ErrorAccessDenied);

    // Above the bound it fails on its size alone: 4 GiB of hole are never read.
    test::MakeSparseFile(dir.File("sparse"), 4LL << 30);
    EXPECT_EQ(ReadFailure(dir.File("sparse"), 64LL << 20), ErrorAccessDenied);

    test::WriteFile(dir.File("empty"), "");
    EXPECT_TRUE(ReadPlainFile(dir.File("empty"), 0).empty());
    EXPECT_EQ(ReadFailure(dir.File("missing"), AnySize), ErrorFileNotFound);
}

// A file that holds more than its size said when it was opened (as the files of /proc do,
// which report 0 bytes) is read whole, yet still within the bound.
TEST(PlainFileTest, AFileThatGrowsIsHeldToTheBound) {
    const std::vector<unsigned char> status = ReadPlainFile("/proc/self/status", AnySize);
    EXPECT_GT(status.size(), 100u);
    EXPECT_EQ(std::string(status.begin(), status.begin() + 5), "Name:");
    EXPECT_EQ(ReadFailure("/proc/self/status", 8), ErrorAccessDenied);
}

} // namespace
} // namespace tavrel
