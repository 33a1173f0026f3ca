// The inspector where it used to fail: a picture asked for while its drawing ahead stops,
// a picture of a file longer than a pass, a file rewritten in place, the Problems column's
// order, the rows the main window selected, a long list of problems, and what a screen
// reader hears.
#include "tests/inspector/InspectorFixture.h"
#include "tests/support/TestFiles.h"

#include "frames/QuickLook.h"
#include "toolkit/FileListBox.h"
#include "window/inspector/QuickLookImage.h"

#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

using namespace tavrel;
using tavrel::inspector::SegmentTable;
using tavrel::test::InspectedWindow;
using tavrel::test::Next;
using tavrel::test::Segment;
using tavrel::test::SegmentSpec;

namespace {

constexpr int Record = 13864;

std::string Name(int row) {
    return "pass_" + std::string(row < 10 ? "0" : "") + std::to_string(row) + ".hpt";
}

// `count` segments of one pass, each of `frames` frames.
void WritePass(InspectedWindow& w, int count, int frames = 60) {
    SegmentSpec spec = Segment(0, frames);
    for (int i = 0; i < count; ++i) {
        w.Write(Name(i), spec);
        spec = Next(spec);
    }
}

// Holds the reader inside one file until let go, and tells what it saw meanwhile.
class Hold final {
public:
    // Inside the held file: waits to be let go, and tells whether it was asked to stop.
    void Inside(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
        stopSeen_ = stop.stop_requested();
    }
    int Entered() {
        const std::lock_guard lock(mutex_);
        return entered_;
    }
    void LetGo() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool StopSeen() {
        const std::lock_guard lock(mutex_);
        return stopSeen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
    bool stopSeen_ = false;
};

QString AccessibleName(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

// The rows of the table the view shows whole, by name.
QStringList RowsInSight(const TSegmentInspector& inspector) {
    QStringList names;
    const QRect viewport = inspector.Segments->viewport()->rect();
    for (int row = 0; row < inspector.Sorted()->rowCount(); ++row) {
        const QModelIndex index = inspector.Sorted()->index(row, SegmentTable::Name);
        if (viewport.contains(inspector.Segments->visualRect(index)))
            names.push_back(index.data().toString());
    }
    return names;
}

} // namespace

class InspectorStressTest final : public QObject {
    Q_OBJECT
private slots:
    void pictureAskedWhileItsDrawingAheadStopsIsShown();
    void pictureOfAFileLongerThanAPassIsThinned();
    void rewriteInPlaceKeepingSizeAndTimeIsSeen();
    void problemsSortAsAnOrder();
    void tableScrollsToTheRowsSelected();
    void problemLinesLeaveTheTableItsRows();
    void linesAreReadAsTheyStand();
    void progressBarCountsTheRowsRead();
};

// A picture drawn ahead is asked to stop by a click elsewhere; clicked again before the
// reader sees the stop, it must still be drawn and shown.
void InspectorStressTest::pictureAskedWhileItsDrawingAheadStopsIsShown() {
    InspectedWindow w;
    WritePass(w, 10);
    auto hold = std::make_shared<Hold>();
    TSegmentInspector& inspector = w.Create();
    inspector.Queue().Reader().RenderFile =
        [hold, log = w.drawn, held = w.File(Name(2))](const std::string& path, int channel,
                                                      const std::stop_token& stop) {
            log->Add(path);
            if (path == held && hold->Entered() == 0)
                hold->Inside(stop);
            return frames::RenderQuickLook(path, channel, stop);
        };
    w.Open();
    QVERIFY(w.WaitUntilRead());
    QTRY_COMPARE(hold->Entered(), 1); // drawing pass_02.hpt ahead

    test::ClickRow(*w.form->File001, 8); // not drawn yet: it takes the thread
    test::ClickRow(*w.form->File001, 2); // back, before the reader has seen the stop
    QCOMPARE(inspector.QuickLookLine->text(), QStringLiteral("pass_02.hpt, channel 4: drawing..."));
    hold->LetGo();
    QTRY_VERIFY(!inspector.QuickLook->pixmap().isNull());
    QVERIFY(hold->StopSeen());
    QCOMPARE(test::ShownQuickLook(inspector),
             inspector::ToImage(frames::RenderQuickLook(w.File(Name(2)), 4)));
    QCOMPARE(inspector.QuickLookLine->text(), QStringLiteral("pass_02.hpt, channel 4, 15 lines"));
    QTRY_VERIFY(!inspector.Queue().DrawingAhead() && !inspector.Queue().Working());
}

// A file of more records than a pass is drawn at most a pass high, and the line says so.
void InspectorStressTest::pictureOfAFileLongerThanAPassIsThinned() {
    InspectedWindow w;
    const std::string path = w.File("long.hpt");
    test::WriteFile(path, "");
    std::filesystem::resize_file(path, std::uintmax_t{5401} * Record); // zeros, sparse
    TSegmentInspector& inspector = w.Open();
    QVERIFY(w.WaitUntilRead());
    test::ClickRow(*w.form->File001, 0);
    QTRY_VERIFY(!inspector.QuickLook->pixmap().isNull());
    QCOMPARE(inspector.QuickLook->pixmap().height(), 676);
    QCOMPARE(inspector.QuickLookLine->text(),
             QStringLiteral("long.hpt, channel 4, 676 lines (every 8th record), 676 marked in "
                            "red (out of sync or bad time code)"));
}

// Rewritten in place with the same size and modification time (a recorder writing the
// same pass again), the file is still read again.
void InspectorStressTest::rewriteInPlaceKeepingSizeAndTimeIsSeen() {
    InspectedWindow w;
    const SegmentSpec first = Segment(0);
    w.Write("pass_01.hpt", first);
    w.Write("pass_02.hpt", Next(first));
    w.Open();
    QVERIFY(w.WaitUntilRead());
    const auto before = std::filesystem::last_write_time(w.File("pass_02.hpt"));
    SegmentSpec other = Next(first);
    other.spacecraft = 13;
    w.Write("pass_02.hpt", other); // in place, its time set as the recorder sets it
    QVERIFY(std::filesystem::last_write_time(w.File("pass_02.hpt")) == before);
    QCOMPARE(std::filesystem::file_size(w.File("pass_02.hpt")), std::uintmax_t{60} * Record);

    test::ClickRow(*w.form->File001, 0);
    test::ClickRow(*w.form->File001, 1, Qt::ShiftModifier);
    QTRY_COMPARE(w.Cell("pass_02.hpt", SegmentTable::Spacecraft), QStringLiteral("NOAA-18"));
    QCOMPARE(w.reads->CountOf(w.File("pass_02.hpt")), 2);
}

// Sorted by problems, unread rows come first, then the counts, then every row that is not
// of use (unreadable or not HRPT) as one group, in listing order.
void InspectorStressTest::problemsSortAsAnOrder() {
    SegmentTable table;
    table.SetListing("/d", {"a", "b", "c", "d", "e", "f", "g", "h"});
    const auto report = [](int gaps, int trailing, bool hrpt) {
        auto made = std::make_shared<frames::SegmentReport>();
        made->records = 60;
        made->framesInSync = hrpt ? 60 : 0;
        made->trailingBytes = trailing;
        for (int i = 0; i < gaps; ++i)
            made->gaps.push_back({i, 2.0});
        return made;
    };
    table.SetReport("/d/a", report(0, 0, true), {});
    table.SetReport("/d/b", report(2, 0, true), {});
    table.SetReport("/d/c", report(0, 0, false), {});
    table.SetReport("/d/d", nullptr, "File access denied");
    table.SetReport("/d/e", report(0, 7, true), {});
    table.SetReport("/d/f", report(0, 0, true), {});
    table.SetReport("/d/g", nullptr, "I/O error 5");
    // h is not read yet.
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&table);
    sorted.setSortRole(SegmentTable::SortRole);
    const auto order = [&](Qt::SortOrder direction) {
        sorted.sort(SegmentTable::Problems, direction);
        QStringList names;
        for (int row = 0; row < sorted.rowCount(); ++row)
            names.push_back(sorted.index(row, SegmentTable::Name).data().toString());
        return names.join(QString());
    };
    QCOMPARE(order(Qt::AscendingOrder), QStringLiteral("hafebcdg"));
    QCOMPARE(order(Qt::DescendingOrder), QStringLiteral("cdgbeafh"));
    QCOMPARE(table.Text(1, SegmentTable::Problems), QStringLiteral("2 gaps"));
    QCOMPARE(table.Text(4, SegmentTable::Problems), QStringLiteral("torn record"));
}

void InspectorStressTest::tableScrollsToTheRowsSelected() {
    InspectedWindow w;
    WritePass(w, 60, 6);
    TSegmentInspector& inspector = w.Open();
    QVERIFY(w.WaitUntilRead());
    QVERIFY(RowsInSight(inspector).size() < 40);
    // A run near the end, selected as a user does: its rows come into sight.
    test::ClickRow(*w.form->File001, 50);
    test::ClickRow(*w.form->File001, 53, Qt::ShiftModifier);
    QStringList sight = RowsInSight(inspector);
    for (int row = 50; row <= 53; ++row)
        QVERIFY2(sight.contains(QString::fromStdString(Name(row))), qPrintable(sight.join(u' ')));
    // Sorted another way, the clicked row is still brought into sight.
    inspector.Segments->sortByColumn(SegmentTable::Name, Qt::DescendingOrder);
    inspector.Segments->scrollToTop();
    test::ClickRow(*w.form->File001, 5);
    sight = RowsInSight(inspector);
    QVERIFY2(sight.contains(QString::fromStdString(Name(5))), qPrintable(sight.join(u' ')));
}

// The problems of a run take their room from the picture, not from the table: a run of six
// segments with a problem between each pair leaves the table as many rows as before.
void InspectorStressTest::problemLinesLeaveTheTableItsRows() {
    InspectedWindow w;
    SegmentSpec spec = Segment(0);
    for (int i = 0; i < 10; ++i) {
        w.Write(Name(i), spec);
        spec = Next(spec);
        spec.start += 30'000; // a gap after each
    }
    TSegmentInspector& inspector = w.Open();
    QVERIFY(w.WaitUntilRead());
    inspector.resize(900, 560); // about what a 1024 x 768 screen leaves it
    QCoreApplication::processEvents();
    const QStringList before = RowsInSight(inspector);
    QVERIFY(before.size() >= TSegmentInspector::RowsKept);
    w.Select({0, 1, 2, 3, 4, 5});
    QCOMPARE(inspector.RangeProblems->text().count(QLatin1Char('\n')), 4); // five lines
    QVERIFY(inspector.RangeProblems->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(RowsInSight(inspector).size(), before.size());
    // However small the window, a join range and one more row stay in sight.
    inspector.resize(900, 300);
    QCoreApplication::processEvents();
    QVERIFY(RowsInSight(inspector).size() >= TSegmentInspector::RowsKept);
}

// Every line is read out as the text it shows, and changes with it.
void InspectorStressTest::linesAreReadAsTheyStand() {
    InspectedWindow w;
    SegmentSpec spec = Segment(0);
    w.Write("pass_01.hpt", spec);
    spec = Next(spec);
    spec.start += 42'500;
    w.Write("pass_02.hpt", spec);
    TSegmentInspector& inspector = w.Open();
    QVERIFY(w.WaitUntilRead());
    test::ClickRow(*w.form->File001, 0);
    test::ClickRow(*w.form->File001, 1, Qt::ShiftModifier);
    QTRY_VERIFY(!inspector.QuickLook->pixmap().isNull());
    for (QLabel* line : {inspector.FolderLine, inspector.ReadingLine, inspector.RangeLine,
                         inspector.RangeProblems, inspector.QuickLookLine}) {
        QVERIFY(!line->text().isEmpty());
        QCOMPARE(AccessibleName(line), line->text());
    }
    QCOMPARE(AccessibleName(inspector.RangeProblems),
             QStringLiteral("gap of 42.5 s between pass_01.hpt and pass_02.hpt"));
    QCOMPARE(AccessibleName(inspector.QuickLook),
             QStringLiteral("Quick-look of pass_02.hpt, channel 4"));
    const QList<QWidget*> controls = {inspector.Segments, inspector.Busy, inspector.Channel,
                                      inspector.QuickLookArea, inspector.CloseButton};
    for (QWidget* control : controls)
        QVERIFY2(!AccessibleName(control).isEmpty(), control->metaObject()->className());
}

// While files are read, the bar has a range and a value, and says them in words.
void InspectorStressTest::progressBarCountsTheRowsRead() {
    InspectedWindow w;
    WritePass(w, 5);
    auto hold = std::make_shared<Hold>();
    TSegmentInspector& inspector = w.Create();
    inspector.Queue().Reader().InspectFile = [hold, log = w.reads,
                                              held = w.File(Name(3))](const std::string& path,
                                                                      const std::stop_token& stop) {
        log->Add(path);
        if (path == held)
            hold->Inside(stop);
        return frames::InspectSegment(path, {.year = {}, .stop = stop});
    };
    w.Open();
    QTRY_COMPARE(inspector.Table().Unread(), 2);
    QVERIFY(inspector.Busy->isVisible());
    QCOMPARE(inspector.Busy->minimum(), 0);
    QCOMPARE(inspector.Busy->maximum(), 5);
    QCOMPARE(inspector.Busy->value(), 3);
    QCOMPARE(inspector.ReadingLine->text(), QStringLiteral("Reading segments: 3 of 5 read"));
    QCOMPARE(inspector.Busy->accessibleDescription(), QStringLiteral("3 of 5 read"));
    hold->LetGo();
    QVERIFY(w.WaitUntilRead());
    QVERIFY(!inspector.Busy->isVisible());
    QCOMPARE(AccessibleName(inspector.ReadingLine), QStringLiteral("5 segments"));
}

QTEST_MAIN(InspectorStressTest)
#include "InspectorStressTest.moc"
