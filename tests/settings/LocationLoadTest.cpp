#include "runtime/InOutError.h"
#include "settings/FolderState.h"
#include "settings/LocationReader.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <sys/stat.h>

namespace tavrel {
namespace {

using namespace std::string_literals;

// name labels the row, bytes is the file's content, and data and combined are the folders expected
// after reading.
struct ReadCase {
    std::string name;
    std::string bytes;
    std::string data;
    std::string combined;
};

// Names a row in test output instead of dumping its bytes.
void PrintTo(const ReadCase& row, std::ostream* out) {
    *out << row.name;
}

// Builds a line of the given length that starts with "/" and continues through a..z by seed plus
// position; for length 3 and seed 1, 'a'+(1+1)%26 is 'c' and 'a'+3 is 'd', giving "/cd".
std::string LongLine(std::size_t length, char seed) {
    std::string line = "/";
    while (line.size() < length)
        line += static_cast<char>('a' + (seed + static_cast<int>(line.size())) % 26);
    return line;
}

// The rows show the rules: CR ends a line and one LF right after it is skipped; a lone LF stays
// inside the line; a 0x1A byte ends reading; lines after the second are ignored; a missing line
// leaves its folder empty.
std::vector<ReadCase> ReadingCases() {
    std::vector<ReadCase> cases = {
        {"CrLf", "/a/data\r\n/a/combined\r\n", "/a/data", "/a/combined"},
        {"CrAlone", "/a\r/b\r", "/a", "/b"},
        {"CrCr", "/a\r\r\n/b\r\n", "/a", ""},
        {"LfAlone", "/a\n/b\n", "/a\n/b\n", ""},
        {"LfAloneThenEof", "/a\n/b\x1A/c\r\n", "/a\n/b", ""},
        {"LfBeforeCr", "\n/a\r\n/b\r\n", "\n/a", "/b"},
        {"EofInLine1",
         "/da\x1A"
         "ta\r\n/c\r\n",
         "/da", ""},
        {"EofStartsLine2", "/a\r\n\x1A/c\r\n", "/a", ""},
        {"EofInLine2",
         "/a\r\n/c\x1A"
         "d\r\n",
         "/a", "/c"},
        {"EofBetweenCrAndLf", "/a\r\x1A\n/c\r\n", "/a", ""},
        {"ThirdLine", "/a\r\n/b\r\n/c\r\n", "/a", "/b"},
        {"OneLine", "/a\r\n", "/a", ""},
        {"OneLineNoEnd", "/a", "/a", ""},
        {"SecondLineNoEnd", "/a\r\n/b", "/a", "/b"},
        {"EmptyFile", "", "", ""},
        {"EmptyLines", "\r\n\r\n", "", ""},
        {"HighBytes", "/d\xE9j\xE0\xFF\r\n/\x80\x81\r\n", "/d\xE9j\xE0\xFF", "/\x80\x81"},
        {"NulByte", "/a\0b\r\n/c\r\n"s, "/a\0b"s, "/c"},
    };
    // Long lines, some ending right at or around a power of two, where a reader that
    // reads in chunks may split the CR from its LF.
    for (const std::size_t length :
         std::vector<std::size_t>{300, 4095, 4096, 4097, 65535, 65536, 100000}) {
        const std::string line1 = LongLine(length, 1);
        const std::string line2 = LongLine(length / 3, 2);
        // The second line is a third as long as the first, so the two lines end at different
        // offsets; 4096 gives a second line of 1365 bytes.
        cases.push_back(
            {"Line" + std::to_string(length), line1 + "\r\n" + line2 + "\r\n", line1, line2});
    }
    return cases;
}

class ReadingRulesTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingRulesTest, LoadFromFile) {
    const ReadCase& c = GetParam();
    test::TempDir dir;
    FolderState folders = StartFolders(dir.Path());
    folders.DataFolder = "old data";
    folders.CombinedFolder = "old combined";
    test::WriteFile(LocationFilePath(folders), c.bytes);

    // The start values "old data" and "old combined" show that a load replaces both folders, with
    // an empty string where the file has no such line.
    LoadLocations(folders);

    EXPECT_EQ(folders.DataFolder, c.data);
    EXPECT_EQ(folders.CombinedFolder, c.combined);
    // Loading leaves the home folder as StartFolders made it.
    EXPECT_EQ(folders.HomeFolder, dir.Path() + "/");
}

// The same rules with the bytes arriving one at a time; a request after a 0x1A byte
// has been handed out means the reader passed it.
TEST_P(ReadingRulesTest, ByteByByteNeverPassingEof) {
    const ReadCase& c = GetParam();
    std::size_t next = 0;
    // The callback hands out one byte per call and returns 0 at the end; it fails the test if it
    // is called again after handing out a 0x1A byte, so the reader must stop at that byte.
    LocationReader reader([&](char* buffer, std::size_t size) -> std::size_t {
        EXPECT_GT(size, 0u);
        if (next > 0 && c.bytes[next - 1] == '\x1A') {
            ADD_FAILURE() << "read past 0x1A at " << next;
            return 0;
        }
        if (next == c.bytes.size())
            return 0;
        buffer[0] = c.bytes[next++];
        return 1;
    });
    // A default FolderState is enough, since the reader supplies the bytes and no file path is
    // used.
    FolderState folders;
    ReadLocations(reader, folders);
    EXPECT_EQ(folders.DataFolder, c.data);
    EXPECT_EQ(folders.CombinedFolder, c.combined);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingRulesTest, ::testing::ValuesIn(ReadingCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& row) {
                             return row.param.name;
                         });

TEST(LocationReaderTest, DataFolderIsKeptWhenLine2FailsToRead) {
    bool firstCall = true;
    LocationReader reader([&](char* buffer, std::size_t size) -> std::size_t {
        if (!firstCall)
            throw EInOutError(ErrorAccessDenied);
        firstCall = false;
        const std::string line = "/data\r\n";
        EXPECT_GE(size, line.size());
        line.copy(buffer, line.size());
        return line.size();
    });
    FolderState folders;
    folders.CombinedFolder = "old combined";
    EXPECT_THROW(ReadLocations(reader, folders), EInOutError);
    EXPECT_EQ(folders.DataFolder, "/data");
    EXPECT_EQ(folders.CombinedFolder, "old combined");
}

// Counts the entries of /proc/self/fd, a Linux folder, so a failed load can be checked for
// descriptors it left open.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Passes only when LoadLocations throws an EInOutError with both the given code and message; a
// load that does not throw adds a failure.
void ExpectLoadError(FolderState& folders, int code, const std::string& message) {
    try {
        LoadLocations(folders);
        ADD_FAILURE() << "load should fail with " << code;
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), code);
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(LoadLocationsErrorTest, MissingFileIsNotFound) {
    test::TempDir dir;
    FolderState folders = StartFolders(dir.Path());
    ExpectLoadError(folders, ErrorFileNotFound, "File not found");
    // The failed load leaves both folders at their start values.
    EXPECT_EQ(folders.DataFolder, dir.Path());
    EXPECT_EQ(folders.CombinedFolder, dir.Path());
}

TEST(LoadLocationsErrorTest, MissingHomeFolderIsAnInvalidName) {
    test::TempDir dir;
    // The home folder "gone" does not exist, which gives ErrorInvalidFilename rather than file not
    // found.
    FolderState folders = StartFolders(dir.File("gone"));
    ExpectLoadError(folders, ErrorInvalidFilename, "Invalid filename");
}

// A folder opens but does not read: the load fails midway and must let the file go.
TEST(LoadLocationsErrorTest, FolderNamedLikeTheFileIsDeniedAndReleased) {
    test::TempDir dir;
    FolderState folders = StartFolders(dir.Path());
    // A directory at the file's path opens but cannot be read.
    std::filesystem::create_directory(LocationFilePath(folders));
    const std::size_t before = OpenDescriptors();
    ExpectLoadError(folders, ErrorAccessDenied, "File access denied");
    EXPECT_EQ(OpenDescriptors(), before);
}

// A named pipe would hold the load until a writer came, and a device may never end: only
// a plain file is read.
TEST(LoadLocationsErrorTest, PipeOrDeviceIsDeniedAndReleased) {
    for (const bool pipe : {true, false}) {
        test::TempDir dir;
        FolderState folders = StartFolders(dir.Path());
        const std::string path = LocationFilePath(folders);
        if (pipe)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", path);
        const std::size_t before = OpenDescriptors();
        ExpectLoadError(folders, ErrorAccessDenied, "File access denied");
        EXPECT_EQ(OpenDescriptors(), before);
        // The denied load leaves the data folder unchanged.
        EXPECT_EQ(folders.DataFolder, dir.Path());
    }
}

TEST(LoadLocationsErrorTest, UnreadableFileIsDeniedAndALaterSaveWorks) {
    test::TempDir dir;
    FolderState folders = StartFolders(dir.Path());
    const std::string path = LocationFilePath(folders);
    test::WriteFile(path, "/secret\r\n/secret\r\n");
    test::GiveToUnprivilegedUser(dir.Path());
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);

    // The child reports by exit value: 1 when the load did not throw, 2 on a wrong code or
    // message, 3 when the data folder changed, and 0 after a save that followed.
    const int result = test::InChildProcess([&] {
        FolderState child = folders;
        try {
            LoadLocations(child);
            return 1;
        } catch (const EInOutError& e) {
            if (e.ErrorCode() != ErrorAccessDenied || std::string(e.what()) != "File access denied")
                return 2;
        }
        if (child.DataFolder != folders.DataFolder)
            return 3;
        SaveLocations(child);
        return 0;
    });
    ASSERT_EQ(result, 0);
    // The save replaced the unreadable file, so it now holds the start folder twice.
    EXPECT_EQ(test::ReadFile(path), dir.Path() + "\r\n" + dir.Path() + "\r\n");
}

} // namespace
} // namespace tavrel
