// The segment inspector's table, join range line and quick-look on generated segments.
#include "tests/faults/Unprivileged.h"
#include "tests/inspector/InspectorFixture.h"
#include "tests/support/TestFiles.h"

#include "frames/QuickLook.h"
#include "toolkit/FileListBox.h"
#include "toolkit/ProgressBar.h"
#include "window/inspector/QuickLookImage.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include <filesystem>

using namespace tavrel;
using tavrel::inspector::SegmentTable;
using tavrel::test::DialogAnswerer;
using tavrel::test::InspectedWindow;
using tavrel::test::Next;
using tavrel::test::Segment;
using tavrel::test::SegmentSpec;

namespace {

// Byte length of one record: a segment of 60 frames is 60 * Record bytes long, and tornBytes =
// Record - 1200 leaves 1200 bytes of a last record, which the table shows as trailing bytes.
constexpr int Record = 13864;

// Turns a menu's actions into their texts, with "-" for each separator, so that a whole menu can
// be compared in order against one QStringList.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions)
        texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Counts that differ by channel, so that each channel draws its own picture.
std::uint16_t ByChannel(int record, int pixel, int channel) {
    // Example: pixel 10 of record 2 gives (40 + 6) % 1024 = 46 on channel 4 but 26 on channel 2.
    // The modulo keeps every count below 1024.
    return static_cast<std::uint16_t>((pixel * channel + record * 3) % 1024);
}

} // namespace

// Each slot builds its own InspectedWindow, so no state carries from one test to the next. Qt Test
// runs rangeLine once for each row that rangeLine_data adds.
class InspectorTest final : public QObject {
    Q_OBJECT
private slots:
    void menuSitsBetweenFileAndHelp();
    void tableShowsEachSegment();
    void unreadableFileShowsItsErrorInItsRow();
    void selectedRowsAreMarked();
    void rowIsDrawnAgainOnlyWhenItsReportChanged();
    void rangeLine_data();
    void rangeLine();
    void quickLookFollowsTheChannelChooser();
    void everyControlHasAnAccessibleName();
    void closeHidesAndReopensWhereItWas();
};

void InspectorTest::menuSitsBetweenFileAndHelp() {
    InspectedWindow w;
    w.Open();
    const QList<QAction*> menus = w.form->menuBar()->actions();
    // The File title is compared with its trailing spaces just as the form gives it.
    QCOMPARE(Texts(menus), (QStringList{QStringLiteral("File            "),
                                        QStringLiteral("Segments"), QStringLiteral("Help")}));
    QCOMPARE(Texts(w.form->FileMenu->actions()),
             (QStringList{QStringLiteral("Select location for 'Combined' folder"),
                          QStringLiteral("Review Data folders"), QStringLiteral("-"),
                          QStringLiteral("E&xit")}));
    QCOMPARE(Texts(w.form->Help1->actions()),
             (QStringList{QStringLiteral("About"), QStringLiteral("Tavrel Helpfile")}));
    QCOMPARE(Texts(w.form->Segments1->actions()),
             QStringList{QStringLiteral("Inspect segments...")});
    QCOMPARE(w.form->Inspectsegments1->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    QVERIFY(w.Inspector().isVisible());
    QVERIFY(!w.Inspector().isModal());
    QCOMPARE(w.Inspector().parentWidget(), w.form.get());
    // A window of its own, which the main window may cover, not a dialog kept above it.
    QCOMPARE(w.Inspector().windowType(), Qt::Window);
}

void InspectorTest::tableShowsEachSegment() {
    InspectedWindow w;
    const SegmentSpec first = Segment(0);
    SegmentSpec torn = Next(first);
    // 61 frames, the last of them torn, so the Records column still reads 60.
    torn.frames = 61;
    torn.tornBytes = Record - 1200; // 60 whole records and 1200 bytes of a torn one
    // The argument is an offset in milliseconds: Segment(0) starts at 14:02:11 and Segment(60'000)
    // at 14:03:11.
    SegmentSpec noisy = Segment(60'000);
    noisy.spacecraft = 13;
    // 57 of 60 frames in sync gives the 95.0 below.
    noisy.syncErrors = {{0, 20}, {1, 20}, {2, 20}}; // 3 of 60 frames out of sync
    w.Write("pass_01.hpt", first);
    w.Write("pass_02.hpt", torn);
    w.Write("pass_03.hpt", noisy);
    // Noise holds no HRPT frames, so its row has no spacecraft or times, shows 0.0 in sync and
    // reports "no HRPT frames".
    const auto noise = test::MakeNoise(4);
    test::WriteFile(w.File("junk.hpt"), std::string(noise.begin(), noise.end()));
    w.Open();
    QVERIFY(w.WaitUntilRead());

    using C = SegmentTable::Column;
    struct Expected {
        std::string name;
        QStringList cells; // records, trailing bytes, spacecraft, start, end, in sync, problems
    };
    const std::vector<Expected> table = {
        {"pass_01.hpt",
         {"60", "0", "NOAA-19", "2026-12-11 14:02:11", "2026-12-11 14:02:20", "100.0", "none"}},
        {"pass_02.hpt",
         {"60", "1200", "NOAA-19", "2026-12-11 14:02:21", "2026-12-11 14:02:30", "100.0",
          "torn record"}},
        {"pass_03.hpt",
         {"60", "0", "NOAA-18", "2026-12-11 14:03:11", "2026-12-11 14:03:20", "95.0", "none"}},
        {"junk.hpt", {"4", "0", "", "", "", "0.0", "no HRPT frames"}},
    };
    // Same order as the cells of each Expected row.
    const C columns[] = {C::Records, C::TrailingBytes, C::Spacecraft, C::Start,
                         C::End,     C::InSync,        C::Problems};
    for (const auto& row : table) {
        QStringList cells;
        for (C column : columns)
            cells.push_back(w.Cell(row.name, column));
        QCOMPARE(cells, row.cells);
    }
    // Listing order, as File001 shows it, until a header is clicked.
    QCOMPARE(w.Inspector().Sorted()->index(0, C::Name).data().toString(),
             QStringLiteral("junk.hpt"));
    // Latest start first, which puts pass_03.hpt (14:03:11) on top.
    w.Inspector().Segments->sortByColumn(C::Start, Qt::DescendingOrder);
    QCOMPARE(w.Inspector().Sorted()->index(0, C::Name).data().toString(),
             QStringLiteral("pass_03.hpt"));
    // junk.hpt's 4 records sort before the 60 of each pass.
    w.Inspector().Segments->sortByColumn(C::Records, Qt::AscendingOrder);
    QCOMPARE(w.Inspector().Sorted()->index(0, C::Name).data().toString(),
             QStringLiteral("junk.hpt"));
    QVERIFY(!w.Inspector().Busy->isVisible());
}

void InspectorTest::unreadableFileShowsItsErrorInItsRow() {
    // Where file modes are not enforced, removing read permission would change nothing, so the
    // same test function runs again as an unprivileged user and only its exit code is checked
    // here.
    if (test::IgnoresFileModes()) {
        QCOMPARE(test::RunAsUnprivilegedUser(QTest::currentTestFunction()), 0);
        return;
    }
    InspectedWindow w;
    w.Write("pass_01.hpt", Segment(0));
    w.Write("pass_02.hpt", Segment(10'000));
    // Leaves only owner_write, taking away read permission so that opening the file fails.
    std::filesystem::permissions(w.File("pass_02.hpt"), std::filesystem::perms::owner_write);
    // Records any dialog shown during the test; Seen must stay empty, because the error belongs in
    // the row and not in a dialog.
    DialogAnswerer answerer;
    w.Open();
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.Cell("pass_02.hpt", SegmentTable::Problems), QStringLiteral("File access denied"));
    // A failed read leaves no report, so the numeric cells are empty rather than 0.
    QCOMPARE(w.Cell("pass_02.hpt", SegmentTable::Records), QString());
    QCOMPARE(w.Cell("pass_01.hpt", SegmentTable::Problems), QStringLiteral("none"));
    // A range over it names the file and its error.
    w.Select({0, 1});
    QCOMPARE(w.Inspector().RangeProblems->text(),
             QStringLiteral("pass_02.hpt: File access denied"));
    QVERIFY(answerer.Seen.empty());
}

// The Marked column follows File001's selection, whether the user or the program sets it, and
// never writes back to it.
void InspectorTest::selectedRowsAreMarked() {
    InspectedWindow w;
    SegmentSpec spec = Segment(0);
    for (const char* name : {"a.hpt", "b.hpt", "c.hpt", "d.hpt"}) {
        w.Write(name, spec);
        spec = Next(spec);
    }
    w.Open();
    QVERIFY(w.WaitUntilRead());
    // By the user's clicks and by the program.
    test::ClickRow(*w.form->File001, 1);
    test::ClickRow(*w.form->File001, 3, Qt::ShiftModifier);
    // One flag per listed row: the click on row 1 and the shift-click on row 3 mark rows 1 to 3.
    QCOMPARE(w.Inspector().Table().Marks(), (std::vector<bool>{false, true, true, true}));
    QCOMPARE(w.Cell("b.hpt", SegmentTable::Marked), QStringLiteral("\u2713"));
    QCOMPARE(w.Cell("a.hpt", SegmentTable::Marked), QString());
    // Clearing the main selection unmarks every row and resets the range line.
    w.form->File001->ClearSelection();
    QCOMPARE(w.Inspector().Table().Marks(), (std::vector<bool>(4, false)));
    QCOMPARE(w.Inspector().RangeLine->text(), QStringLiteral("No segments selected"));
    w.Select({2});
    QCOMPARE(w.Inspector().Table().Marks(), (std::vector<bool>{false, false, true, false}));
    QCOMPARE(w.Inspector().RangeLine->text(),
             QStringLiteral("1 segment selected; Join takes 2 to 6"));
    // Marking changes nothing of the main window.
    QCOMPARE(test::SelectedRows(*w.form->File001), std::vector<int>{2});
    // After marking, the Join button is still enabled.
    QVERIFY(w.form->JoinUp->isEnabled());
}

// A file checked again and found unchanged comes back with the same report: its row is
// not drawn again (each click on a run checks its files).
void InspectorTest::rowIsDrawnAgainOnlyWhenItsReportChanged() {
    // The model is used on its own, with no window, so that every dataChanged can be counted.
    SegmentTable table;
    table.SetListing("/data", {"a.hpt"});
    QSignalSpy drawn(&table, &QAbstractItemModel::dataChanged);
    const auto report = std::make_shared<const frames::SegmentReport>();

    table.SetReport("/data/a.hpt", report, {});
    // The same report object again: no signal.
    table.SetReport("/data/a.hpt", report, {});
    QCOMPARE(drawn.size(), 1);
    // Both reports are default-built, so their contents are equal; the second signal shows that a
    // new report object counts as a change.
    table.SetReport("/data/a.hpt", std::make_shared<const frames::SegmentReport>(), {});
    QCOMPARE(drawn.size(), 2);
    table.SetReport("/data/a.hpt", nullptr, "File access denied");
    // The same error text again gives no extra signal, so the count only reaches 3.
    table.SetReport("/data/a.hpt", nullptr, "File access denied");
    QCOMPARE(drawn.size(), 3);
    QCOMPARE(table.Text(0, SegmentTable::Problems), QStringLiteral("File access denied"));
}

// Each row gives a kind that rangeLine uses to alter the three consecutive segments, the range
// line expected for rows 0 to 2, and the problem lines in the order they are shown.
void InspectorTest::rangeLine_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("continuous")
        << "continuous"
        << "3 segments, NOAA-19, 2026-12-11 14:02:11 - 14:02:40 UTC, continuous" << QStringList();
    QTest::newRow("gap") << "gap"
                         << "3 segments, NOAA-19, 2026-12-11 14:02:11 - 14:03:23 UTC"
                         << QStringList{"gap of 42.5 s between pass_02.hpt and pass_03.hpt"};
    QTest::newRow("another spacecraft")
        << "spacecraft"
        << "3 segments, NOAA-19, 2026-12-11 14:02:11 - 14:02:40 UTC"
        << QStringList{"pass_03.hpt is from NOAA-18, pass_02.hpt from NOAA-19"};
    QTest::newRow("torn record") << "torn"
                                 << "3 segments, NOAA-19, 2026-12-11 14:02:11 - 14:02:40 UTC"
                                 << QStringList{"pass_01.hpt ends in a torn record of 1200 bytes"};
    // The specs are reordered so that pass_01 holds the second segment, pass_02 the third and
    // pass_03 the first. By time that reads pass_03, pass_01, pass_02, hence "3, 1, 2".
    QTest::newRow("wrong order") << "order"
                                 << "3 segments, NOAA-19, 2026-12-11 14:02:11 - 14:02:40 UTC"
                                 << QStringList{"pass_03.hpt starts before pass_02.hpt",
                                                "order by time: 3, 1, 2"};
}

void InspectorTest::rangeLine() {
    QFETCH(QString, kind);
    QFETCH(QString, line);
    QFETCH(QStringList, problems);
    InspectedWindow w;
    std::vector<SegmentSpec> specs{Segment(0)};
    specs.push_back(Next(specs[0]));
    specs.push_back(Next(specs[1]));
    // Delays the third segment by 42.5 s, so the range ends at 14:03:23 instead of 14:02:40.
    if (kind == QLatin1String("gap"))
        specs[2].start += 42'500;
    if (kind == QLatin1String("spacecraft"))
        specs[2].spacecraft = 13;
    if (kind == QLatin1String("torn")) {
        // One frame more, cut to 1200 bytes, gives pass_01.hpt a torn last record.
        specs[0].frames += 1;
        specs[0].tornBytes = Record - 1200;
    }
    if (kind == QLatin1String("order"))
        specs = {specs[1], specs[2], specs[0]};
    // Names follow vector order, so after the "order" shuffle the file names no longer follow
    // time.
    for (std::size_t i = 0; i < specs.size(); ++i)
        w.Write("pass_0" + std::to_string(i + 1) + ".hpt", specs[i]);
    // A segment outside the range changes nothing of it.
    w.Write("pass_04.hpt", Segment(3'600'000));
    w.Open();
    QVERIFY(w.WaitUntilRead());
    // First and last selected: the middle belongs to the range all the same.
    w.Select({0, 2});
    QCOMPARE(w.Inspector().RangeLine->text(), line);
    QCOMPARE(w.Inspector().RangeProblems->text(), problems.join(QLatin1Char('\n')));
    // The problems label is shown only when there is at least one problem.
    QCOMPARE(w.Inspector().RangeProblems->isVisible(), !problems.isEmpty());
    // Problem text must be drawn in a clearly red WindowText colour.
    const QColor red = w.Inspector().RangeProblems->palette().color(QPalette::WindowText);
    QVERIFY(red.red() > 150 && red.green() < 50 && red.blue() < 50);
}

void InspectorTest::quickLookFollowsTheChannelChooser() {
    InspectedWindow w;
    SegmentSpec spec = Segment(0, 1080);
    spec.pixel = ByChannel;
    spec.syncErrors = {{400, 30}};
    w.Write("pass_01.hpt", spec);
    w.Write("pass_02.hpt", Next(spec));
    TSegmentInspector& inspector = w.Open();
    QVERIFY(w.WaitUntilRead());
    // Channel 4 is chosen by default, out of five choices.
    QCOMPARE(inspector.Channel->currentText(), QStringLiteral("4"));
    QCOMPARE(inspector.Channel->count(), 5);
    // Nothing is drawn before a row is clicked.
    QVERIFY(inspector.QuickLook->pixmap().isNull());

    test::ClickRow(*w.form->File001, 0);
    const std::string path = w.File("pass_01.hpt");
    // Reference picture drawn directly, and compared pixel for pixel with the one shown.
    const QImage four = inspector::ToImage(frames::RenderQuickLook(path, 4));
    QTRY_VERIFY(!inspector.QuickLook->pixmap().isNull());
    QCOMPARE(test::ShownQuickLook(inspector), four);
    QCOMPARE(four.width(), 512);
    // Unscaled from the top-left, and scrollable when taller than the area.
    QCOMPARE(inspector.QuickLook->geometry(), QRect(QPoint(0, 0), four.size()));
    // Shrinking the window makes the 270-line picture taller than its viewport, so the scroll area
    // must be able to scroll.
    inspector.resize(inspector.width(), 480);
    QCoreApplication::processEvents();
    QVERIFY(four.height() > inspector.QuickLookArea->viewport()->height());
    QVERIFY(inspector.QuickLookArea->verticalScrollBar()->maximum() > 0);

    // Index 1 is channel 2, as the line below confirms.
    inspector.Channel->setCurrentIndex(1);
    const QImage two = inspector::ToImage(frames::RenderQuickLook(path, 2));
    // ByChannel makes the counts differ by channel, so a stale picture would fail this comparison.
    QVERIFY(two != four);
    // Drawing is asynchronous, so the picture is polled until it matches.
    QTRY_COMPARE(test::ShownQuickLook(inspector), two);
    QCOMPARE(inspector.QuickLookLine->text(),
             QStringLiteral("pass_01.hpt, channel 2, 270 lines, 1 marked in red (out of sync or "
                            "bad time code)"));
    // Record 400 is out of sync: line 100 carries the mark, its neighbours do not.
    QCOMPARE(test::ShownQuickLook(inspector).pixel(0, 100), inspector::MarkColor);
    QVERIFY(test::ShownQuickLook(inspector).pixel(0, 99) != inspector::MarkColor);

    // The next segment's picture follows the click; the chooser keeps its channel.
    test::ClickRow(*w.form->File001, 1);
    const QImage next = inspector::ToImage(frames::RenderQuickLook(w.File("pass_02.hpt"), 2));
    QTRY_COMPARE(test::ShownQuickLook(inspector), next);
    // The click replaces the earlier selection: only row 1 stays selected.
    QCOMPARE(test::SelectedRows(*w.form->File001), std::vector<int>{1});
}

void InspectorTest::everyControlHasAnAccessibleName() {
    InspectedWindow w;
    TSegmentInspector& inspector = w.Open();
    const QList<QWidget*> controls = {
        inspector.FolderLine,        inspector.Segments,      inspector.Busy,
        inspector.ReadingLine,       inspector.RangeLine,     inspector.RangeProblems,
        inspector.RangeProblemsArea, inspector.Channel,       inspector.QuickLookLine,
        inspector.QuickLookArea,     inspector.QuickLook,     inspector.CloseButton,
        inspector.MergeButton,       inspector.MergeProgress, inspector.MergeLine,
        inspector.CacheLine};
    for (QWidget* control : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        // The class name in the message shows which control has no name.
        QVERIFY2(accessible != nullptr && !accessible->text(QAccessible::Name).isEmpty(),
                 control->metaObject()->className());
    }
}

void InspectorTest::closeHidesAndReopensWhereItWas() {
    InspectedWindow w;
    TSegmentInspector& inspector = w.Open();
    inspector.resize(400, 300);
    // Moves the inspector away from where it would open by default, so that reopening at the same
    // position shows the position was kept.
    inspector.move(31, 27);
    const QPoint where = inspector.pos();
    // Close hides the window; it keeps the same object, as the check against w.form->Inspector()
    // below shows.
    inspector.CloseButton->click();
    QVERIFY(!inspector.isVisible());
    // The key click only reaches the main window's shortcut once that window is active.
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    QTest::keyClick(w.form.get(), Qt::Key_I, Qt::ControlModifier);
    QVERIFY(inspector.isVisible());
    QCOMPARE(inspector.pos(), where);
    QCOMPARE(w.form->Inspector(), &inspector);
    // Exit ends the program with it open.
    w.form->Exit1->trigger();
    QVERIFY(!w.form->isVisible());
    // Without WA_QuitOnClose, an open inspector does not keep the application running once the
    // main window has closed.
    QVERIFY(!inspector.testAttribute(Qt::WA_QuitOnClose));
}

// Creates the QApplication and runs every private slot in order.
QTEST_MAIN(InspectorTest)
#include "InspectorTest.moc"
