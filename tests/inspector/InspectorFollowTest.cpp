// The inspector beside the main window: it follows folders and selections, reads off the
// user-interface thread, and leaves the join, the location file and File001 as they were.
#include "tests/inspector/InspectorFixture.h"
#include "tests/support/TestFiles.h"

#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <stop_token>

using namespace tavrel;
using tavrel::inspector::SegmentTable;
using tavrel::test::DialogAnswerer;
using tavrel::test::InspectedWindow;
using tavrel::test::Next;
using tavrel::test::Segment;
using tavrel::test::SegmentSpec;

namespace {

// What a join leaves behind, to compare a run with the inspector and one without.
struct JoinOutcome {
    // The combined file's bytes, read after the join.
    std::string combined;
    // Text of the location file read after Exit, with every occurrence of the start path replaced
    // by START.
    std::string location;
    std::vector<std::string> listing;
    // Rows of File001 still selected once the run ends.
    std::vector<int> selected;
    QString done;
    QString fselect;
    bool joinEnabled = false;
    // Number of dialogs the answerer saw during the run.
    int dialogs = 0;

    bool operator==(const JoinOutcome&) const = default;
};

// Three segments joined into a Combined folder beside the data folder, after a walk
// through the folders; with `inspect`, the inspector is open throughout.
JoinOutcome JoinThree(bool inspect) {
    // Each run gets its own window and folder; four segments are written but only the first three
    // are selected.
    InspectedWindow w;
    const std::string data = w.File("data");
    std::filesystem::create_directory(data);
    // 120 frames each, each following the previous without a gap, so three joined give the 3 × 120
    // × 13864 bytes checked by the test.
    SegmentSpec spec = Segment(0, 120);
    for (const char* name : {"pass_01.hpt", "pass_02.hpt", "pass_03.hpt", "pass_04.hpt"}) {
        test::WriteSegment(data + "/" + name, spec);
        spec = Next(spec);
    }
    // Without the inspector the form is made in the same three steps Create uses, but no inspector
    // or logging reader is installed.
    if (inspect) {
        w.Open();
    } else {
        w.form = std::make_unique<TMainForm>();
        w.form->FormCreate();
        w.form->show();
    }
    DialogAnswerer answerer;
    w.form->Dir001->SetDirectory(data);
    w.form->SelectlocationforCombinedfolder1->trigger();
    w.form->Dir001->SetDirectory(w.start.Path());
    w.form->SaveFolder->click();
    // The rows below are clicked by index, which only makes sense in the data folder, so the run
    // stops here if the browser shows another one.
    if (w.form->File001->Directory() != data)
        throw std::runtime_error("the browser did not come back to the data folder");
    // Clicking row 0 and then shift-clicking row 2 selects rows 0 to 2, the first three segments.
    test::ClickRow(*w.form->File001, 0);
    test::ClickRow(*w.form->File001, 2, Qt::ShiftModifier);
    w.form->JoinUp->click();
    // Lets posted work from the join run before its output is read.
    QCoreApplication::processEvents();
    JoinOutcome outcome;
    outcome.combined = test::ReadFile(w.File("Combined/pass_01-combined-03.hpt"));
    w.form->Exit1->trigger();
    outcome.location = test::ReadFile(w.File("tavr.loc"));
    // The start folder's own name differs between the runs.
    while (outcome.location.find(w.start.Path()) != std::string::npos)
        outcome.location.replace(outcome.location.find(w.start.Path()), w.start.Path().size(),
                                 "START");
    // The form still exists after Exit is triggered, so its widgets can be read.
    outcome.listing = w.form->File001->Items();
    outcome.selected = test::SelectedRows(*w.form->File001);
    outcome.done = w.form->done->text();
    outcome.fselect = w.form->fselect->text();
    outcome.joinEnabled = w.form->JoinUp->isEnabled();
    outcome.dialogs = static_cast<int>(answerer.Seen.size());
    return outcome;
}

// Holds the inspector's reader inside a file until let go.
class Gate final {
public:
    // Counts itself as waiting before blocking, so Waiting() tells the test that the reader has
    // reached the held file; the predicate also covers an Open that came first.
    void Wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        opened_.wait(lock, [this] { return open_; });
    }
    bool Waiting() {
        const std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }
    // Once open, the gate stays open, so any later Wait returns at once.
    void Open() {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    int waiting_ = 0;
    bool open_ = false;
};

} // namespace

class InspectorFollowTest final : public QObject {
    Q_OBJECT
private slots:
    void joinLocationAndListingAsWithoutIt();
    void joinOutputIsNotReadWhileJoinMayWriteIt();
    void leavingAFolderCancelsItsQueuedReads();
    void changedFileIsReadAgain();
    void closedItReadsNothingAndHoldsNoThread();
    void closingOrExitGivesUpTheFileBeingRead_data();
    void closingOrExitGivesUpTheFileBeingRead();
    void mainWindowAnswersWhileItReads();
};

void InspectorFollowTest::joinLocationAndListingAsWithoutIt() {
    // Two separate windows and folders; JoinThree has already replaced the start path, so any
    // remaining difference comes from the inspector.
    const JoinOutcome without = JoinThree(false);
    const JoinOutcome with = JoinThree(true);
    QCOMPARE(with.combined.size(), std::size_t{3} * 120 * 13864);
    QVERIFY(with.combined == without.combined);
    QCOMPARE(QString::fromStdString(with.location), QString::fromStdString(without.location));
    QCOMPARE(with.listing, without.listing);
    QCOMPARE(with.selected, without.selected);
    QCOMPARE(with.done, without.done);
    QCOMPARE(with.fselect, without.fselect);
    QCOMPARE(with.joinEnabled, without.joinEnabled);
    QCOMPARE(with.dialogs, without.dialogs);
}

void InspectorFollowTest::joinOutputIsNotReadWhileJoinMayWriteIt() {
    InspectedWindow w;
    // The combined folder is the data folder, and the combined file is already listed.
    SegmentSpec spec = Segment(0);
    // The combined file has the same contents as pass_01 and is listed first, so it is read like
    // any segment while the folder is entered.
    w.Write("pass_01-combined-02.hpt", spec);
    w.Write("pass_01.hpt", spec);
    w.Write("pass_02.hpt", Next(spec));
    TSegmentInspector& inspector = w.Open();
    QVERIFY(w.WaitUntilRead());
    const std::string output = w.File("pass_01-combined-02.hpt");
    // Read once on entering the folder, before the selection made it the join's output.
    QCOMPARE(w.reads->CountOf(output), 1);
    // Selecting rows 1 and 2 makes pass_01-combined-02.hpt the file Join would write.
    test::ClickRow(*w.form->File001, 1);
    test::ClickRow(*w.form->File001, 2, Qt::ShiftModifier);
    // Whatever asks for it while Join may write it gets no read.
    inspector.Queue().Queue({output}, true);
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.reads->CountOf(output), 1);
    QCOMPARE(w.Cell("pass_01-combined-02.hpt", SegmentTable::Problems),
             QStringLiteral("not read while Join writes it"));

    // Exactly one dialog is expected, answered Yes, as the check below holds.
    DialogAnswerer answerer({QStringLiteral("&Yes")});
    w.form->JoinUp->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(w.form->done->text(), QStringLiteral("File saved as pass_01-combined-02.hpt"));
    // Join cleared the selection: the new file is read.
    QTRY_COMPARE(w.Cell("pass_01-combined-02.hpt", SegmentTable::Records), QStringLiteral("120"));
    // Read a second time, only after the join wrote it.
    QCOMPARE(w.reads->CountOf(output), 2);
}

void InspectorFollowTest::leavingAFolderCancelsItsQueuedReads() {
    InspectedWindow w;
    const std::string other = w.File("other");
    std::filesystem::create_directory(other);
    // Five files in the start folder and two in other, so the expected read order below is clear.
    for (const char* name : {"a.hpt", "b.hpt", "c.hpt", "d.hpt", "e.hpt"})
        w.Write(name, Segment(0));
    for (const char* name : {"x.hpt", "y.hpt"})
        test::WriteSegment(other + "/" + name, Segment(0));

    w.Create();
    auto gate = std::make_shared<Gate>();
    // Installed between Create and Open so the very first read goes through it; only the gate, not
    // the stop token, releases it.
    w.form->Inspector()->Queue().Reader().InspectFile =
        [log = w.reads, gate](const std::string& path, const std::stop_token&) {
            log->Add(path);
            if (path.ends_with("/a.hpt"))
                gate->Wait();
            return frames::InspectSegment(path);
        };
    w.Open();
    QTRY_VERIFY(gate->Waiting());
    QVERIFY(w.Inspector().Busy->isVisible());
    // The folder is left while a.hpt is held, so b.hpt to e.hpt are still queued when the gate
    // opens.
    w.form->Dir001->SetDirectory(other);
    gate->Open();
    QVERIFY(w.WaitUntilRead());
    // The queued reads were dropped: only the held file and the new folder's two files were read,
    // in that order.
    QCOMPARE(w.reads->Paths(),
             (std::vector<std::string>{w.File("a.hpt"), other + "/x.hpt", other + "/y.hpt"}));
    QCOMPARE(w.Inspector().Table().rowCount(), 2);
    QVERIFY(!w.Inspector().Busy->isVisible());

    // Back in the first folder: what was read shows at once, the rest is read now.
    w.form->Dir001->SetDirectory(w.start.Path() + "/other/..");
    QCOMPARE(w.form->File001->Directory(), w.start.Path());
    QCoreApplication::processEvents();
    // a.hpt's earlier report is shown at once, before anything new is read.
    QVERIFY(w.Inspector().Table().Rows()[0].read);
    QVERIFY(w.WaitUntilRead());
    // Each file is read exactly once across both visits.
    QCOMPARE(w.reads->CountOf(w.File("a.hpt")), 1);
    QCOMPARE(w.reads->CountOf(w.File("e.hpt")), 1);
}

void InspectorFollowTest::changedFileIsReadAgain() {
    InspectedWindow w;
    w.Write("pass_01.hpt", Segment(0));
    w.Write("pass_02.hpt", Next(Segment(0)));
    w.Open();
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.Cell("pass_02.hpt", SegmentTable::Spacecraft), QStringLiteral("NOAA-19"));

    SegmentSpec changed = Next(Segment(0));
    // The change shows in the Spacecraft and Records columns, so the read of the new contents can
    // be seen.
    changed.spacecraft = 13;
    changed.frames = 120;
    w.Write("pass_02.hpt", changed);
    // Selecting it checks it: the changed file is read again, the other one is not.
    test::ClickRow(*w.form->File001, 0);
    test::ClickRow(*w.form->File001, 1, Qt::ShiftModifier);
    QTRY_COMPARE(w.Cell("pass_02.hpt", SegmentTable::Spacecraft), QStringLiteral("NOAA-18"));
    QCOMPARE(w.Cell("pass_02.hpt", SegmentTable::Records), QStringLiteral("120"));
    QTRY_COMPARE(w.Inspector().RangeProblems->text(),
                 QStringLiteral("pass_02.hpt is from NOAA-18, pass_01.hpt from NOAA-19"));
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.reads->CountOf(w.File("pass_01.hpt")), 1);
    QCOMPARE(w.reads->CountOf(w.File("pass_02.hpt")), 2);

    // A file that changes while the folder is entered again is read again too.
    const auto noise = test::MakeNoise(3);
    // Overwritten with noise while the folder is shown; entering the folder again and setting the
    // mask re-reads the listing.
    test::WriteFile(w.File("pass_01.hpt"), std::string(noise.begin(), noise.end()));
    w.form->Dir001->SetDirectory(w.start.Path() + "/.");
    w.form->File001->SetMask("*.hpt"); // the list is read again
    QTRY_COMPARE(w.Cell("pass_01.hpt", SegmentTable::Problems), QStringLiteral("no HRPT frames"));
    QVERIFY(w.WaitUntilRead());
    // pass_02.hpt is unchanged, so its count stays at 2.
    QCOMPARE(w.reads->CountOf(w.File("pass_02.hpt")), 2);
}

void InspectorFollowTest::closedItReadsNothingAndHoldsNoThread() {
    InspectedWindow w;
    const std::string other = w.File("other");
    std::filesystem::create_directory(other);
    w.Write("pass_01.hpt", Segment(0));
    test::WriteSegment(other + "/pass_09.hpt", Segment(0));
    // The form is made by hand so the thread count is taken before any inspector exists.
    w.form = std::make_unique<TMainForm>();
    w.form->FormCreate();
    w.form->show();
    const int threadsBefore = test::ThreadCount();
    TSegmentInspector& inspector = w.Open();
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.reads->Count(), 1);
    inspector.close();
    QVERIFY(!inspector.isVisible());
    // Closing must end the inspector's worker threads, bringing the count back to what it was
    // before.
    QTRY_COMPARE(test::ThreadCount(), threadsBefore);

    // The main window goes on alone: folders, selection, a changed file.
    w.form->Dir001->SetDirectory(other);
    test::ClickRow(*w.form->File001, 0);
    // Rewritten while the inspector is closed, so it must be read again once the inspector
    // reopens.
    w.Write("pass_01.hpt", Segment(5000));
    w.form->Dir001->SetDirectory(w.start.Path());
    test::ClickRow(*w.form->File001, 0);
    QTest::qWait(100);
    // Nothing was read while it was closed.
    QCOMPARE(w.reads->Count(), 1);
    QVERIFY(!inspector.Queue().Working());
    QCOMPARE(test::ThreadCount(), threadsBefore);

    // Opened again, it catches up with the main window.
    w.form->Inspectsegments1->trigger();
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.reads->CountOf(w.File("pass_01.hpt")), 2);
    QCOMPARE(inspector.Table().Marks(), std::vector<bool>{true});
}

void InspectorFollowTest::closingOrExitGivesUpTheFileBeingRead_data() {
    QTest::addColumn<bool>("exit");
    QTest::newRow("inspector closed") << false;
    QTest::newRow("program ended") << true;
}

// A file of many gigabytes takes minutes to read: closing the inspector, or ending the
// program, must not wait for it. The reader here holds on until asked to stop.
void InspectorFollowTest::closingOrExitGivesUpTheFileBeingRead() {
    QFETCH(bool, exit);
    InspectedWindow w;
    w.Write("huge.hpt", Segment(0));
    w.form = std::make_unique<TMainForm>();
    w.form->FormCreate();
    w.form->show();
    const int threadsBefore = test::ThreadCount();
    w.Create();
    // Shared with the reader thread, so it is atomic and held by shared_ptr.
    auto reading = std::make_shared<std::atomic<int>>(0); // 1 reading, 2 asked to stop
    w.form->Inspector()->Queue().Reader().InspectFile = [reading](const std::string& path,
                                                                  const std::stop_token& stop) {
        *reading = 1;
        if (test::WaitForStop(stop))
            *reading = 2;
        return frames::InspectSegment(path, {.year = {}, .stop = stop});
    };
    w.form->Inspectsegments1->trigger();
    QTRY_COMPARE(reading->load(), 1);

    if (exit) {
        // Destroying the form, with no event processing, must already have stopped the reader, so
        // this is checked at once rather than with QTRY.
        w.form.reset();
        QCOMPARE(reading->load(), 2);
    } else {
        TSegmentInspector& inspector = *w.form->Inspector();
        inspector.close();
        // After close the stop happens asynchronously, so it and the thread count are polled.
        QTRY_COMPARE(reading->load(), 2);
        QTRY_COMPARE(test::ThreadCount(), threadsBefore);
        QCoreApplication::processEvents();
        // A read given up leaves neither a report nor a row marked read.
        QVERIFY(inspector.Queue().Known(w.File("huge.hpt")) == nullptr);
        QVERIFY(!inspector.Table().Rows()[0].read);
    }
}

void InspectorFollowTest::mainWindowAnswersWhileItReads() {
    InspectedWindow w;
    SegmentSpec spec = Segment(0, 6);
    for (int i = 0; i < 60; ++i) {
        // Names are zero-padded, seg_00 to seg_59, so the listing order follows the numbers.
        w.Write("seg_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".hpt", spec);
        spec = Next(spec);
    }
    // The reader is held inside one file, as on a slow disk.
    auto gate = std::make_shared<Gate>();
    TSegmentInspector& inspector = w.Create();
    inspector.Queue().Reader().InspectFile = [log = w.reads, gate](const std::string& path,
                                                                   const std::stop_token& stop) {
        log->Add(path);
        // The reader is held at seg_30, so files from there on stay unread while the test clicks.
        if (path.ends_with("/seg_30.hpt"))
            gate->Wait();
        return frames::InspectSegment(path, {.year = {}, .stop = stop});
    };
    w.Open();
    // All 60 rows exist as soon as the inspector opens, before their reports arrive.
    QCOMPARE(inspector.Table().rowCount(), 60);
    QTRY_VERIFY(gate->Waiting());
    // Meanwhile the main window takes clicks and the inspector marks them.
    for (int row = 0; row < 10; ++row) {
        test::ClickRow(*w.form->File001, row);
        bool posted = false;
        // A queued call runs only after events posted earlier, so once it runs the user-interface
        // thread has handled the click and updated the marks.
        QMetaObject::invokeMethod(
            w.form.get(), [&posted] { posted = true; }, Qt::QueuedConnection);
        QVERIFY(QTest::qWaitFor([&posted] { return posted; }, 10000));
        std::vector<bool> expected(60, false);
        expected[static_cast<std::size_t>(row)] = true;
        // Only the row just clicked is marked.
        QCOMPARE(inspector.Table().Marks(), expected);
    }
    // The held reader has left some files unread.
    QVERIFY(inspector.Table().Unread() > 0);
    gate->Open();
    QVERIFY(w.WaitUntilRead());
    // Every file is read once: 60 reads in total.
    QCOMPARE(w.reads->Count(), 60);
    QCOMPARE(inspector.Table().Text(59, SegmentTable::Records), QStringLiteral("6"));
}

QTEST_MAIN(InspectorFollowTest)
#include "InspectorFollowTest.moc"
