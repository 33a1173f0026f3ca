// The thumbnail look-up matches names without Qt; it must agree with the folding the
// window's file list sorts by, so that the window shows the thumbnails it always showed.
#include "runtime/NameCase.h"
#include "toolkit/CaseFolding.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QFile>

#include <string>

namespace tavrel {
namespace {

// How the window read names before the rule moved out of it: decoded when the text gives
// back exactly the same bytes, then compared by Qt's folding.
bool SameForQt(const std::string& a, const std::string& b) {
    const QByteArray bytesA = QByteArray::fromStdString(a);
    const QByteArray bytesB = QByteArray::fromStdString(b);
    const QString textA = QFile::decodeName(bytesA);
    const QString textB = QFile::decodeName(bytesB);
    if (QFile::encodeName(textA) != bytesA || QFile::encodeName(textB) != bytesB)
        return a == b;
    return CompareIgnoringCase(textA, textB) == 0;
}

TEST(NameCaseTest, FoldsEveryCodePointAsQtDoes) {
    int differences = 0;
    for (char32_t point = 0; point <= 0x10FFFF; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF)
            continue;
        const char32_t qt = QChar::toCaseFolded(point);
        if (FoldCase(point) != qt && ++differences <= 10)
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(point) << " folds to U+"
                          << static_cast<unsigned>(FoldCase(point)) << ", Qt: U+"
                          << static_cast<unsigned>(qt);
    }
    EXPECT_EQ(differences, 0);
}

TEST(NameCaseTest, MatchesNamesAsTheWindowReadThem) {
    struct Case {
        const char* what;
        std::string a;
        std::string b;
        bool same;
    };
    // Bytes in octal escapes, which end after three digits whatever letter follows.
    const Case cases[] = {
        {"ASCII", "seg02.thumb.jpg", "SEG02.THUMB.JPG", true},
        {"same bytes", "a.thumb.jpg", "a.thumb.jpg", true},
        {"empty", "", "", true},
        {"other letters", "a.thumb.jpg", "b.thumb.jpg", false},
        {"longer", "a", "aa", false},
        {"Latin beyond ASCII", "ärger", "ÄRGER", true},
        {"Greek, final sigma", "σοφιας", "ΣΟΦΙΑΣ", true},
        {"Kelvin sign", "\u212A", "k", true},
        {"title case digraph", "\u01C5", "\u01C6", true},
        {"sharp s folds to several letters: itself", "straße", "STRASSE", false},
        {"dotted capital I has no simple folding", "\u0130", "i", false},
        {"beyond the first plane (Deseret)", "\U00010400", "\U00010428", true},
        {"not UTF-8, different bytes", "\377.hpt", "\376.hpt", false},
        {"not UTF-8, otherwise folding", "\377a", "\377A", false},
        {"byte-order mark in front", "\357\273\277a", "\357\273\277A", false},
        {"byte-order mark inside", "a\357\273\277", "A\357\273\277", true},
        {"overlong form", "\301\201", "a", false},
        {"overlong, otherwise folding", "\340\201\201a", "\340\201\201A", false},
        {"surrogate", "\355\240\200a", "\355\240\200A", false},
        {"past U+10FFFF", "\364\220\200\200a", "\364\220\200\200A", false},
        {"cut short", "a\303", "A\303", false},
        {"noncharacter", "\357\277\276a", "\357\277\276A", true},
        {"largest code point", "\364\217\277\277a", "\364\217\277\277A", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.same) << c.what;
        EXPECT_EQ(SameNameIgnoringCase(c.b, c.a), c.same) << c.what;
        EXPECT_EQ(SameForQt(c.a, c.b), c.same) << c.what << " (Qt)";
    }
}

} // namespace
} // namespace tavrel
