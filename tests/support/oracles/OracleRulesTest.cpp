// The rule models that the fuzzers and the fault tests trust, on worked examples: a fault
// in a model would let the same fault in the program pass unseen.
#include "tests/support/oracles/LocationRules.h"
#include "tests/support/oracles/NamingRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace std::string_literals;
using tavrel::oracle::StoredFolders;

struct NumberCase {
    int Number;
    std::string Text;
};

TEST(NamingRules, TwoDigits) {
    // Covers zero, one, two and three digits, negatives and both int limits; INT_MIN checks the
    // widening inside the rule, and "-5" shows that the sign counts toward the two characters, so
    // no zero is added.
    const NumberCase cases[] = {
        {2, "02"},
        {6, "06"},
        {0, "00"},
        {12, "12"},
        {123, "123"},
        {-5, "-5"},
        {-12, "-12"},
        {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"},
    };
    // The number goes into the failure message so that a failing row is named.
    for (const auto& [number, text] : cases)
        EXPECT_EQ(tavrel::oracle::TwoDigitsByRule(number), text) << number;
}

struct NameCase {
    std::string Path;
    int Count;
    std::string Combined;
};

TEST(NamingRules, CombinedFileName) {
    // The suffix is cut by count, not matched, so ".HPT" and ".Hpt" go like ".hpt" and the new
    // suffix is always lower case; a dot earlier in the name stays, and paths of four characters
    // or fewer keep nothing of themselves.
    const NameCase cases[] = {
        {"pass_morning_segment_01.hpt", 3, "pass_morning_segment_01-combined-03.hpt"},
        {"A_VERY_LONG_SEGMENT_NAME.HPT", 2, "A_VERY_LONG_SEGMENT_NAME-combined-02.hpt"},
        {"/data/Combined/x.Hpt", 6, "/data/Combined/x-combined-06.hpt"},
        {"a.b.hpt", 12, "a.b-combined-12.hpt"},
        {".hpt", 2, "-combined-02.hpt"},
        {"abc", 2, "-combined-02.hpt"},
        {"", 4, "-combined-04.hpt"},
    };
    for (const auto& [path, count, combined] : cases)
        EXPECT_EQ(tavrel::oracle::CombinedFileNameByRule(path, count), combined) << path;
}

struct ThumbnailCase {
    std::string Segment;
    std::string Thumbnail;
};

TEST(NamingRules, ThumbnailPath) {
    // Three characters go from the end whatever they are, so "hPt" goes as well and the dot before
    // it stays; "ab" and the empty path keep nothing of themselves.
    const ThumbnailCase cases[] = {
        {"/data/seg01.hpt", "/data/seg01.thumb.jpg"},
        {"A.HPT", "A.thumb.jpg"},
        {"/x/a.b.hPt", "/x/a.b.thumb.jpg"},
        {"hpt", "thumb.jpg"},
        {"ab", "thumb.jpg"},
        {"", "thumb.jpg"},
    };
    for (const auto& [segment, thumbnail] : cases)
        EXPECT_EQ(tavrel::oracle::ThumbnailPathByRule(segment), thumbnail) << segment;
}

struct FileCase {
    const char* What;
    std::string Bytes;
    std::string Data;
    std::string Combined;
};

TEST(LocationRules, Reading) {
    const std::string longLine(300, 'x');
    // Each row pairs a file's bytes with both values a reader must take from them. The 0x1A rows
    // show that once the text ends every value not yet read stays empty, even when a second line
    // follows. The NUL row uses the s suffix so that the std::string keeps the bytes after the
    // NUL; a plain literal would stop there.
    const FileCase cases[] = {
        {"two lines", "/d\r\n/c\r\n", "/d", "/c"},
        {"no last line end", "/d\r\n/c", "/d", "/c"},
        {"a third line is ignored", "/d\r\n/c\r\n/third\r\n", "/d", "/c"},
        {"line feeds alone are bytes of the value", "/d\n/c\n", "/d\n/c\n", ""},
        {"a CR alone ends a line", "/d\r/c\r", "/d", "/c"},
        {"only one LF after the CR is skipped", "/d\r\n\n/c\r\n", "/d", "\n/c"},
        {"a CR right after the line end is an empty line", "/d\r\r\n/c\r\n", "/d", ""},
        {"0x1A in line 1", "/d\x1A/more\r\n/c\r\n", "/d", ""},
        {"0x1A in line 2", "/d\r\n/c\x1A/more\r\n", "/d", "/c"},
        {"0x1A at once", "\x1A/d\r\n/c\r\n", "", ""},
        {"0x1A right after the CR", "/d\r\x1A\n/c\r\n", "/d", ""},
        {"one line", "/d\r\n", "/d", ""},
        {"one line without its end", "/d", "/d", ""},
        {"empty", "", "", ""},
        {"empty lines", "\r\n\r\n", "", ""},
        {"a NUL is an ordinary byte", "/d\0x\r\n/c\r\n"s, "/d\0x"s, "/c"},
        {"a long line is read whole", longLine + "\r\n/c\r\n", longLine, "/c"},
    };
    // Each row goes through the model alone, and its label names the row in any failure.
    for (const auto& [what, bytes, data, combined] : cases) {
        const StoredFolders read = tavrel::oracle::ReadByRules(bytes);
        EXPECT_EQ(read.Data, data) << what;
        EXPECT_EQ(read.Combined, combined) << what;
    }
}

TEST(LocationRules, Writing) {
    // Writing adds CR LF after each value and nothing else: two empty values still give two line
    // ends, and a LF inside a value stays ahead of the added CR LF.
    EXPECT_EQ(tavrel::oracle::WrittenByRules({"/d", "/c"}), "/d\r\n/c\r\n");
    EXPECT_EQ(tavrel::oracle::WrittenByRules({"", ""}), "\r\n\r\n");
    EXPECT_EQ(tavrel::oracle::WrittenByRules({"/d\n", "/c"}), "/d\n\r\n/c\r\n");
}

} // namespace
