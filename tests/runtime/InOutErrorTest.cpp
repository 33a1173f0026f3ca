/*
 * Tables the program's I/O error numbers against their message texts, and the errno values of
 * failed system calls against the program numbers they become. The first suite builds an
 * EInOutError from a code and also asks InOutErrorMessage directly. The second maps each errno
 * through InOutErrorFromErrno and through ThrowLastError after setting errno. Each row picks a
 * real path kind, because the ENOENT mapping depends on whether the path's folder exists.
 */
#include "runtime/InOutError.h"
#include "tests/support/TestFiles.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tavrel {
namespace {

// Names a row of a table in test output.
template <class Row>
requires requires(const Row& row) {
    // The constraint limits this printer to rows with a name member; gtest uses PrintTo to show
    // parameter values in test output.
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

struct MessageCase {
    int code;
    const char* message;
};

// MessageCase has no name, so the template does not apply and the row is shown by its code.
void PrintTo(const MessageCase& row, std::ostream* out) {
    *out << row.code;
}

class InOutErrorMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(InOutErrorMessageTest, CarriesNumberAndItsText) {
    const EInOutError error(GetParam().code);
    EXPECT_EQ(error.ErrorCode(), GetParam().code);
    EXPECT_STREQ(error.what(), GetParam().message);
    EXPECT_EQ(InOutErrorMessage(GetParam().code), GetParam().message);
}

// Codes 2 to 5, 100, 101 and 106 have texts of their own; any other code falls back to "I/O error
// N", e.g. 17 gives "I/O error 17".
INSTANTIATE_TEST_SUITE_P(
    Table, InOutErrorMessageTest,
    ::testing::Values(MessageCase{2, "File not found"}, MessageCase{3, "Invalid filename"},
                      MessageCase{4, "Too many open files"}, MessageCase{5, "File access denied"},
                      MessageCase{100, "Read beyond end of file"}, MessageCase{101, "Disk full"},
                      MessageCase{106, "Invalid numeric input"}, MessageCase{1, "I/O error 1"},
                      MessageCase{6, "I/O error 6"}, MessageCase{17, "I/O error 17"},
                      MessageCase{102, "I/O error 102"}, MessageCase{183, "I/O error 183"}));

// Where the failed call's path points; ENOENT depends on whether its folder exists.
enum class PathKind { InExistingFolder, InMissingFolder, BareName, UnderRoot, Empty };

struct ErrnoCase {
    const char* name;
    int err;
    PathKind path;
    int code;
    std::string message;
};

class ErrnoMappingTest : public ::testing::TestWithParam<ErrnoCase> {
protected:
    // InExistingFolder points into the temporary folder, which exists; InMissingFolder adds a
    // folder level that does not; BareName is relative to the working folder; UnderRoot is
    // absolute at the root.
    std::string PathFor(PathKind kind) const {
        switch (kind) {
        case PathKind::InExistingFolder:
            return dir_.File("missing.hpt");
        case PathKind::InMissingFolder:
            return dir_.File("no-such-folder/missing.hpt");
        case PathKind::BareName:
            return "tavrel-no-such-file.hpt";
        case PathKind::UnderRoot:
            return "/tavrel-no-such-file.hpt";
        case PathKind::Empty:
            break;
        }
        // Empty yields the empty string.
        return {};
    }

private:
    test::TempDir dir_;
};

TEST_P(ErrnoMappingTest, GivesNumberAndMessage) {
    const auto& row = GetParam();
    const std::string path = PathFor(row.path);
    // InOutErrorFromErrno gives the error without throwing, so its number is checked directly.
    EXPECT_EQ(InOutErrorFromErrno(row.err, path).ErrorCode(), row.code);
    try {
        // ThrowLastError takes its number from errno, so errno is set just before the call with
        // nothing in between.
        errno = row.err;
        ThrowLastError(path);
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.ErrorCode(), row.code);
        EXPECT_EQ(error.what(), row.message);
    }
}

// The same texts the message table gives for codes 2, 3, 4, 5 and 101.
const std::string NotFound = "File not found";
const std::string InvalidName = "Invalid filename";
const std::string TooMany = "Too many open files";
const std::string Denied = "File access denied";
const std::string DiskFull = "Disk full";

// ENOENT gives 2 unless the path's folder is missing, which gives 3. An empty path gives 3
// whatever the errno. EMFILE and ENFILE give 4; EACCES, EPERM, EROFS, ETXTBSY and EISDIR give 5;
// ENOSPC and EDQUOT give 101. Any other errno is kept as its own number with the generic text.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrnoMappingTest,
    ::testing::Values(
        ErrnoCase{"NoEntryInExistingFolder", ENOENT, PathKind::InExistingFolder, 2, NotFound},
        ErrnoCase{"NoEntryBareNameInWorkingFolder", ENOENT, PathKind::BareName, 2, NotFound},
        ErrnoCase{"NoEntryUnderRoot", ENOENT, PathKind::UnderRoot, 2, NotFound},
        ErrnoCase{"NoEntryFolderMissing", ENOENT, PathKind::InMissingFolder, 3, InvalidName},
        ErrnoCase{"NotADirectory", ENOTDIR, PathKind::InExistingFolder, 3, InvalidName},
        ErrnoCase{"NameTooLong", ENAMETOOLONG, PathKind::InExistingFolder, 3, InvalidName},
        ErrnoCase{"EmptyPathWhateverErrno", EACCES, PathKind::Empty, 3, InvalidName},
        ErrnoCase{"EmptyPathNoEntry", ENOENT, PathKind::Empty, 3, InvalidName},
        ErrnoCase{"ProcessFileLimit", EMFILE, PathKind::InExistingFolder, 4, TooMany},
        ErrnoCase{"SystemFileLimit", ENFILE, PathKind::InExistingFolder, 4, TooMany},
        ErrnoCase{"Access", EACCES, PathKind::InExistingFolder, 5, Denied},
        ErrnoCase{"Permission", EPERM, PathKind::InExistingFolder, 5, Denied},
        ErrnoCase{"ReadOnlyFileSystem", EROFS, PathKind::InExistingFolder, 5, Denied},
        ErrnoCase{"TextFileBusy", ETXTBSY, PathKind::InExistingFolder, 5, Denied},
        ErrnoCase{"IsADirectory", EISDIR, PathKind::InExistingFolder, 5, Denied},
        ErrnoCase{"NoSpace", ENOSPC, PathKind::InExistingFolder, 101, DiskFull},
        ErrnoCase{"Quota", EDQUOT, PathKind::InExistingFolder, 101, DiskFull},
        ErrnoCase{"Exists", EEXIST, PathKind::InExistingFolder, EEXIST,
                  "I/O error " + std::to_string(EEXIST)},
        ErrnoCase{"Loop", ELOOP, PathKind::InExistingFolder, ELOOP,
                  "I/O error " + std::to_string(ELOOP)},
        // Passed-on numbers that happen to equal one of the program's own numbers keep
        // the generic text: a disk's I/O error is not an access denial.
        ErrnoCase{"InputOutput", EIO, PathKind::InExistingFolder, EIO,
                  "I/O error " + std::to_string(EIO)},
        ErrnoCase{"NoSuchProcess", ESRCH, PathKind::InExistingFolder, ESRCH,
                  "I/O error " + std::to_string(ESRCH)}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace tavrel
