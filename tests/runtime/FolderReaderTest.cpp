/*
 * Checks that ReadFolder names each entry of a folder with its kind and skips "." and "..". It
 * also checks that a path it cannot read as a folder throws an EInOutError carrying the program's
 * error number.
 */
#include "runtime/FolderReader.h"
#include "runtime/InOutError.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>

namespace tavrel {
namespace {

TEST(FolderReaderTest, GivesEveryEntryWithItsKindButDotAndDotDot) {
    test::TempDir dir;
    test::WriteFile(dir.File("a.hpt"), "x");
    test::WriteFile(dir.File(".hidden"), "");
    test::MakeOddEntry(test::OddEntry::Folder, dir.File("sub"));
    test::MakeOddEntry(test::OddEntry::NamedPipe, dir.File("pipe"));
    // The link target "a.hpt" is relative to the link's own folder, so the link leads to a real
    // file; it must still be reported as a Link.
    ASSERT_EQ(::symlink("a.hpt", dir.File("link").c_str()), 0);

    // A map keyed by name turns the listing into a set, so the size check below catches extra
    // entries such as "." and "..".
    std::map<std::string, EntryKind> seen;
    for (const FolderEntry& entry : ReadFolder(dir.Path()))
        seen[entry.Name] = entry.Kind;

    // tmpfs and ext4 both tell the kind; a file system that does not says Unknown.
    const auto is = [&](const std::string& name, EntryKind kind) {
        // count comes first so that operator[] never runs for an absent name, which would insert a
        // default entry and change the size.
        return seen.count(name) == 1 && (seen[name] == kind || seen[name] == EntryKind::Unknown);
    };
    // Five entries were made; "." and ".." would make seven.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_TRUE(is("a.hpt", EntryKind::File));
    EXPECT_TRUE(is(".hidden", EntryKind::File));
    EXPECT_TRUE(is("sub", EntryKind::Folder));
    EXPECT_TRUE(is("pipe", EntryKind::Other));
    EXPECT_TRUE(is("link", EntryKind::Link)); // not followed
}

TEST(FolderReaderTest, AFolderThatCannotBeReadThrowsItsError) {
    test::TempDir dir;
    test::WriteFile(dir.File("file"), "x");
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {dir.File("missing"), ErrorFileNotFound},
        {dir.File("missing/deeper"), ErrorInvalidFilename},
        {dir.File("file"), ErrorInvalidFilename},
        {std::string("/tmp\0/x", 7), ErrorInvalidFilename},
        {"", ErrorInvalidFilename},
    };
    for (const auto& c : cases) {
        try {
            ReadFolder(c.path);
            // Reached only when ReadFolder returned instead of throwing.
            ADD_FAILURE() << c.path << " was read";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.ErrorCode(), c.code) << c.path;
        }
    }
}

} // namespace
} // namespace tavrel
