// A segment opened once for both its inspection and its copy.
#include "runtime/InputFile.h"
#include "runtime/InOutError.h"
#include "tests/support/TestFiles.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {
namespace {

int OpenFailure(const std::string& path, bool allowPipe) {
    try {
        InputFile::Open(path, allowPipe);
    } catch (const EInOutError& error) {
        return error.ErrorCode();
    }
    return 0;
}

// Nothing waits for a writer that may never come: a pipe is refused at once, or, where it
// may be read, opened at once.
TEST(InputFileTest, PipesAndOtherEntriesWithoutWaiting) {
    test::TempDir dir;
    const test::Watchdog watchdog(10);
    const std::string pipe = dir.File("pipe.hpt");
    test::MakeOddEntry(test::OddEntry::NamedPipe, pipe);
    EXPECT_EQ(OpenFailure(pipe, false), ErrorAccessDenied);
    const InputFile opened = InputFile::Open(pipe, true);
    EXPECT_TRUE(opened.IsPipe());
    EXPECT_FALSE(opened.Size());

    struct Case {
        test::OddEntry kind;
        int error;
    };
    const Case cases[] = {{test::OddEntry::Folder, ErrorAccessDenied},
                          {test::OddEntry::EndlessDevice, ErrorAccessDenied},
                          {test::OddEntry::Socket, ENXIO}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = dir.File("odd" + std::to_string(n++));
        test::MakeOddEntry(c.kind, path);
        for (const bool allowPipe : {false, true})
            EXPECT_EQ(OpenFailure(path, allowPipe), c.error) << path;
    }
    EXPECT_EQ(OpenFailure(dir.File("missing.hpt"), false), ErrorFileNotFound);
}

TEST(InputFileTest, RegularFileKnowsItsSizeTimeAndIdentity) {
    test::TempDir dir;
    const std::string path = dir.File("a.hpt");
    test::WriteFile(path, std::string(1000, 'x'));
    const timespec times[2] = {{0, UTIME_OMIT}, {1'796'997'731, 250'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    InputFile input = InputFile::Open(path, false);
    EXPECT_EQ(input.ModifiedMillis(), 1'796'997'731'250);
    EXPECT_FALSE(input.IsPipe());
    EXPECT_EQ(input.Size(), 1000);
    EXPECT_EQ(input.Path(), path);
    EXPECT_TRUE(input.SameFileAs(path));
    std::filesystem::create_hard_link(path, dir.File("b.hpt"));
    EXPECT_TRUE(input.SameFileAs(dir.File("b.hpt")));
    // Replaced under its name: the open file is still the old one.
    test::WriteFile(dir.File("c.hpt"), "other");
    std::filesystem::rename(dir.File("c.hpt"), path);
    EXPECT_FALSE(input.SameFileAs(path));
    char byte = 0;
    EXPECT_EQ(input.File().ReadAt(&byte, 1, 999), 1u);
    EXPECT_EQ(byte, 'x');
}

} // namespace
} // namespace tavrel
