// The inspector's Merge button: when it may be pressed, the file it writes and its line, the
// question before a file is replaced, and a merge refused.
#include "tests/inspector/InspectorFixture.h"
#include "tests/support/TestFiles.h"

#include "toolkit/FileListBox.h"
#include "toolkit/ProgressBar.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <filesystem>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::InspectedWindow;
using tavrel::test::ReadFile;
using tavrel::test::Segment;
using tavrel::test::SegmentSpec;

namespace {

// Byte length of one frame's record: Merged() drops 2 * Record bytes from the front of pass_b to
// skip the frames it repeats.
constexpr std::size_t Record = 13864;

// pass_a.hpt: frames 0 to 89 of the pass; pass_b.hpt: frames 88 to 177, two of them again.
struct TwoPasses {
    // Both files are written before Open(), so the inspector lists them on its first read.
    TwoPasses() {
        a.frames = 90;
        b.firstFrame = 88;
        b.frames = 90;
        w.Write("pass_a.hpt", a);
        w.Write("pass_b.hpt", b);
        w.Open();
    }
    // All of pass_a and what pass_b adds after it.
    std::string Merged() const {
        const std::string second = ReadFile(w.File("pass_b.hpt"));
        // pass_b's first two frames, 88 and 89, are pass_a's last two; after 2 * Record bytes are
        // skipped, frames 90 to 177 follow pass_a's 90, giving 178 frames.
        return ReadFile(w.File("pass_a.hpt")) + second.substr(2 * Record);
    }
    // The output name is built from the first selected file, pass_a.
    std::string Output() const { return w.File("pass_a-merged-02.hpt"); }

    InspectedWindow w;
    SegmentSpec a = Segment(0);
    SegmentSpec b = Segment(0);
};

// The numbers follow from TwoPasses: 90 + 90 = 180 frames read, 2 repeated frames dropped, 178
// written, and 90 - 2 = 88 taken from pass_b.
const QString MergedLine = QStringLiteral(
    "Merged into pass_a-merged-02.hpt: 178 frames; 2 duplicates of 180 frames left out, "
    "88 frames taken from pass_b.hpt");

bool ShownInRed(const QLabel& label) {
    const QColor color = label.palette().color(QPalette::WindowText);
    // Reads the label's own text colour and accepts only a strong red with little green or blue.
    return color.red() > 150 && color.green() < 50 && color.blue() < 50;
}

// Waits for the merge in hand to end.
bool MergeEnded(const TSegmentInspector& inspector) {
    // Gives up after 30 seconds and returns false if the progress bar is still shown.
    return QTest::qWaitFor([&] { return !inspector.MergeProgress->isVisible(); }, 30000);
}

} // namespace

class InspectorMergeTest final : public QObject {
    Q_OBJECT
private slots:
    void enabledWhenTheSelectionHoldsHrpt();
    void mergeWritesTheFileAndSaysWhatItLeftOut();
    void existingFileIsAskedAbout_data();
    void existingFileIsAskedAbout();
    void refusedMergeSaysWhyInRed();
};

void InspectorMergeTest::enabledWhenTheSelectionHoldsHrpt() {
    InspectedWindow w;
    w.Write("pass_a.hpt", Segment(0));
    // The noise file gets a row of its own but holds no HRPT frame, which drives the disabled case
    // below.
    const auto noise = test::MakeNoise(4);
    test::WriteFile(w.File("noise.hpt"), std::string(noise.begin(), noise.end()));
    TSegmentInspector& inspector = w.Open();
    QCOMPARE(inspector.MergeButton->text(), QStringLiteral("&Merge"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(inspector.MergeButton);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Merge"));
    QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
    // Enablement depends on the reports, so rows are selected only after every segment has been
    // read.
    QVERIFY(w.WaitUntilRead());

    const int noiseRow = w.Row("noise.hpt");
    const int hrptRow = w.Row("pass_a.hpt");
    struct Case {
        const char* name;
        std::vector<int> rows;
        bool enabled;
    };
    const std::vector<Case> cases = {
        {"nothing selected", {}, false},
        {"no HRPT frame in the selection", {noiseRow}, false},
        {"an HRPT segment", {hrptRow}, true},
        {"an HRPT segment beside one without", {noiseRow, hrptRow}, true},
    };
    for (const Case& c : cases) {
        w.Select(c.rows);
        // Lets the selection change reach the button before its state is checked.
        QCoreApplication::processEvents();
        QVERIFY2(inspector.MergeButton->isEnabled() == c.enabled, c.name);
    }
}

void InspectorMergeTest::mergeWritesTheFileAndSaysWhatItLeftOut() {
    TwoPasses p;
    TSegmentInspector& inspector = p.w.Inspector();
    QVERIFY(p.w.WaitUntilRead());
    p.w.Select({p.w.Row("pass_a.hpt"), p.w.Row("pass_b.hpt")});
    QTRY_VERIFY(inspector.MergeButton->isEnabled());
    // The spy is attached before the merge starts, so it records every value the bar takes.
    QSignalSpy progress(inspector.MergeProgress, &QProgressBar::valueChanged);
    // No dialog is expected here because the output file does not exist yet; the answerer records
    // any that appears.
    DialogAnswerer answerer;
    // From the keyboard, as a user without a mouse presses it.
    inspector.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&inspector));
    // Alt+M reaches the button through the & mnemonic in "&Merge", which needs the window to be
    // active.
    QTest::keyClick(&inspector, Qt::Key_M, Qt::AltModifier);
    QTRY_COMPARE(inspector.MergeLine->text(), MergedLine);
    QVERIFY(inspector.MergeLine->isVisible());
    QVERIFY(!ShownInRed(*inspector.MergeLine));
    QVERIFY(answerer.Seen.empty());
    QCOMPARE(ReadFile(p.Output()), p.Merged());
    // The bar climbs to full, then goes back to empty with the merge.
    std::vector<int> shown;
    for (const auto& change : progress)
        shown.push_back(change.at(0).toInt());
    // At least one rising value, then 100, then the reset to 0.
    QVERIFY(shown.size() >= 3);
    QCOMPARE(shown.back(), 0);
    QCOMPARE(shown[shown.size() - 2], 100);
    // Only the last value, the reset, may fall.
    QVERIFY(std::is_sorted(shown.begin(), shown.end() - 1));
    QVERIFY(inspector.MergeButton->isEnabled());
}

void InspectorMergeTest::existingFileIsAskedAbout_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("No") << QStringLiteral("&No");
    // Escape must leave the file alone, as No does.
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("Yes") << QStringLiteral("&Yes");
}

void InspectorMergeTest::existingFileIsAskedAbout() {
    QFETCH(QString, answer);
    TwoPasses p;
    TSegmentInspector& inspector = p.w.Inspector();
    // An existing output file is what makes the overwrite question appear.
    test::WriteFile(p.Output(), "keep me");
    QVERIFY(p.w.WaitUntilRead());
    p.w.Select({p.w.Row("pass_a.hpt"), p.w.Row("pass_b.hpt")});
    DialogAnswerer answerer({answer});
    inspector.MergeButton->click();
    // The merge runs behind the window, which says so; the button waits for it.
    QCOMPARE(inspector.MergeLine->text(), QStringLiteral("Merging 2 segments..."));
    QVERIFY(inspector.MergeProgress->isVisible());
    QVERIFY(!inspector.MergeButton->isEnabled());
    QVERIFY(MergeEnded(inspector));
    // Exactly one question is asked, whatever the answer.
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("File exists - Overwrite? (Y/N)"));
    if (answer == QStringLiteral("&Yes")) {
        QCOMPARE(ReadFile(p.Output()), p.Merged());
        QCOMPARE(inspector.MergeLine->text(), MergedLine);
    } else {
        QCOMPARE(ReadFile(p.Output()), std::string("keep me"));
        QCOMPARE(inspector.MergeLine->text(),
                 QStringLiteral("Not merged: pass_a-merged-02.hpt exists"));
    }
    // The button comes back after an overwrite, a refusal and a kept file alike.
    QVERIFY(inspector.MergeButton->isEnabled());
}

void InspectorMergeTest::refusedMergeSaysWhyInRed() {
    InspectedWindow w;
    w.Write("pass_a.hpt", Segment(0));
    SegmentSpec other = Segment(0);
    // Only the spacecraft number differs from pass_a, so the merge is refused on that point alone.
    other.spacecraft = 13; // NOAA-18, given by mistake
    w.Write("pass_b.hpt", other);
    TSegmentInspector& inspector = w.Open();
    QVERIFY(w.WaitUntilRead());
    // Rows 0 and 1 are the two files, picked by their place in the table.
    w.Select({0, 1});
    QTRY_VERIFY(inspector.MergeButton->isEnabled());
    DialogAnswerer answerer;
    inspector.MergeButton->click();
    QVERIFY(MergeEnded(inspector));
    QCOMPARE(inspector.MergeLine->text(),
             QStringLiteral("Not merged: pass_b.hpt holds no frame of NOAA-19: 60 frames of "
                            "another spacecraft"));
    QVERIFY(ShownInRed(*inspector.MergeLine));
    QVERIFY(answerer.Seen.empty());
    // A refused merge leaves no output file behind.
    QVERIFY(!std::filesystem::exists(w.File("pass_a-merged-02.hpt")));
    QVERIFY(inspector.MergeButton->isEnabled());
}

QTEST_MAIN(InspectorMergeTest)
#include "InspectorMergeTest.moc"
