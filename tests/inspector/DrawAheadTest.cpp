// Quick-looks drawn ahead while the user looks at the table: which segments, shown at once
// on a click, and never in the way of what the user asks for.
#include "tests/inspector/InspectorFixture.h"

#include "frames/QuickLook.h"
#include "toolkit/FileListBox.h"
#include "window/inspector/PicturesAhead.h"
#include "window/inspector/QuickLookImage.h"

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <thread>

using namespace tavrel;
using tavrel::inspector::SegmentRow;
using tavrel::test::InspectedWindow;
using tavrel::test::Next;
using tavrel::test::Segment;
using tavrel::test::SegmentSpec;

namespace {

// Ten segments of one pass, pass_00.hpt to pass_09.hpt, read and with their pictures
// ahead drawn.
void WritePass(InspectedWindow& w) {
    SegmentSpec spec = Segment(0);
    for (int i = 0; i < 10; ++i) {
        w.Write("pass_0" + std::to_string(i) + ".hpt", spec);
        spec = Next(spec);
    }
}

std::string Name(int row) {
    return "pass_0" + std::to_string(row) + ".hpt";
}

bool Kept(const InspectedWindow& w, int row, int channel = 4) {
    const std::string& path = w.Inspector().Table().Rows().at(static_cast<std::size_t>(row)).path;
    return w.Inspector().Queue().KnownPicture(path, channel).has_value();
}

// Holds the reader inside one file until let go.
struct HeldRender {
    const std::string held;
    std::atomic<int> holding{0}; // times it came to the file
    std::atomic<bool> open{false};
};

} // namespace

class DrawAheadTest final : public QObject {
    Q_OBJECT
private slots:
    void segmentsAroundTheCurrentOne_data();
    void segmentsAroundTheCurrentOne();
    void neighboursShowAtOnceAndAreDrawnOnce();
    void askedPictureTakesTheReaderFromOneDrawnAhead_data();
    void askedPictureTakesTheReaderFromOneDrawnAhead();
    void askedPictureBeingDrawnAheadIsDrawnOnce();
    void joinOutputIsGivenUpWhenJoinMayWriteIt();
};

void DrawAheadTest::segmentsAroundTheCurrentOne_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<std::vector<int>>("skipped"); // rows unfit to be drawn ahead
    QTest::addColumn<std::vector<int>>("expected");
    using Rows = std::vector<int>;
    QTest::newRow("none current: from the top") << -1 << Rows{} << Rows{0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("six after, one before") << 4 << Rows{} << Rows{4, 5, 6, 7, 8, 9, 10, 3};
    QTest::newRow("near the end") << 10 << Rows{} << Rows{10, 11, 9};
    QTest::newRow("the first row") << 0 << Rows{} << Rows{0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("unfit rows left out, not replaced")
        << 4 << Rows{4, 6, 7, 8, 3} << Rows{5, 9, 10};
}

void DrawAheadTest::segmentsAroundTheCurrentOne() {
    QFETCH(int, current);
    QFETCH(std::vector<int>, skipped);
    QFETCH(std::vector<int>, expected);
    auto hrpt = std::make_shared<frames::SegmentReport>();
    hrpt->framesInSync = 6;
    hrpt->size = 6 * 13864;
    auto noise = std::make_shared<frames::SegmentReport>();
    noise->size = 13864;
    auto huge = std::make_shared<frames::SegmentReport>(*hrpt);
    huge->size = inspector::DrawAheadLimit + 1;
    std::vector<SegmentRow> rows(12);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = {.name = Name(static_cast<int>(i)),
                   .path = "/d/" + std::to_string(i),
                   .report = hrpt,
                   .error = {},
                   .read = true};
    // The ways a row is unfit: not read yet, unreadable, not HRPT, too big to read again.
    int unfit = 0;
    for (const int row : skipped) {
        SegmentRow& r = rows[static_cast<std::size_t>(row)];
        switch (unfit++ % 4) {
        case 0:
            r.read = false;
            r.report = nullptr;
            break;
        case 1:
            r.report = nullptr;
            r.error = "File access denied";
            break;
        case 2:
            r.report = noise;
            break;
        default:
            r.report = huge;
            break;
        }
    }
    std::vector<std::string> paths;
    for (const int row : expected)
        paths.push_back("/d/" + std::to_string(row));
    QCOMPARE(inspector::PicturesAhead(rows, current), paths);
}

void DrawAheadTest::neighboursShowAtOnceAndAreDrawnOnce() {
    InspectedWindow w;
    WritePass(w);
    TSegmentInspector& inspector = w.Open();
    QVERIFY(w.WaitUntilRead());
    QTRY_VERIFY(!inspector.Queue().DrawingAhead());
    for (int row = 0; row < 10; ++row)
        QCOMPARE(Kept(w, row), row <= inspector::AheadAfter);
    // Kept, not shown: nothing is current yet.
    QVERIFY(inspector.QuickLook->pixmap().isNull());

    // A click shows the picture before the event loop runs again.
    test::ClickRow(*w.form->File001, 3);
    QCOMPARE(test::ShownQuickLook(inspector),
             inspector::ToImage(frames::RenderQuickLook(w.File(Name(3)), 4)));
    QCOMPARE(inspector.QuickLookLine->text(), QStringLiteral("pass_03.hpt, channel 4, 15 lines"));
    // The rows after the new current one follow; what was drawn is not drawn again.
    QTRY_VERIFY(Kept(w, 9));
    QTRY_VERIFY(!inspector.Queue().DrawingAhead());
    QCOMPARE(w.drawn->Count(), 10);
    for (int row = 0; row < 10; ++row)
        QCOMPARE(w.drawn->CountOf(w.File(Name(row))), 1);

    // Another channel is drawn for the current one first, then around it.
    inspector.Channel->setCurrentIndex(1);
    QTRY_VERIFY(Kept(w, 2, 2) && Kept(w, 9, 2));
    QTRY_VERIFY(!inspector.Queue().DrawingAhead() && !inspector.Queue().Working());
    QCOMPARE(w.drawn->Paths().at(10), w.File(Name(3)));
    QCOMPARE(w.drawn->Count(), 18);
    QVERIFY(!Kept(w, 1, 2));

    // Closed, it draws nothing, whatever the main window does.
    inspector.close();
    QTRY_VERIFY(!inspector.Queue().DrawingAhead());
    const int drawnBefore = w.drawn->Count();
    test::ClickRow(*w.form->File001, 0);
    QTest::qWait(100);
    QCOMPARE(w.drawn->Count(), drawnBefore);
    QVERIFY(!inspector.Queue().DrawingAhead());
}

void DrawAheadTest::askedPictureTakesTheReaderFromOneDrawnAhead_data() {
    QTest::addColumn<int>("held");    // the row drawn ahead when the user clicks
    QTest::addColumn<int>("clicked"); // a row not drawn yet
    QTest::addColumn<bool>("wanted"); // the held row is still around the clicked one
    QTest::newRow("still wanted: drawn again") << 2 << 3 << true;
    QTest::newRow("no longer wanted: dropped") << 0 << 8 << false;
}

// A picture drawn ahead of a file that takes long to read must not keep the user waiting:
// it is given up for the asked one.
void DrawAheadTest::askedPictureTakesTheReaderFromOneDrawnAhead() {
    QFETCH(int, held);
    QFETCH(int, clicked);
    QFETCH(bool, wanted);
    InspectedWindow w;
    WritePass(w);
    TSegmentInspector& inspector = w.Create();
    auto holding = std::make_shared<std::atomic<int>>(0);
    inspector.Queue().Reader().RenderFile = [holding, log = w.drawn, heldPath = w.File(Name(held))](
                                                const std::string& path, int channel,
                                                const std::stop_token& stop) {
        log->Add(path);
        if (path == heldPath && (*holding)++ == 0)
            test::WaitForStop(stop);
        return frames::RenderQuickLook(path, channel, stop);
    };
    w.Open();
    QVERIFY(w.WaitUntilRead());
    QTRY_COMPARE(holding->load(), 1);

    test::ClickRow(*w.form->File001, clicked);
    const QImage picture = inspector::ToImage(frames::RenderQuickLook(w.File(Name(clicked)), 4));
    QVERIFY(QTest::qWaitFor([&] { return !inspector.QuickLook->pixmap().isNull(); }, 5000));
    QCOMPARE(test::ShownQuickLook(inspector), picture);
    QTRY_VERIFY(!inspector.Queue().DrawingAhead());
    QCOMPARE(Kept(w, held), wanted);
    QCOMPARE(w.drawn->CountOf(w.File(Name(held))), wanted ? 2 : 1);
}

// Asked for while it is drawn ahead, a picture shows when done and is drawn once.
void DrawAheadTest::askedPictureBeingDrawnAheadIsDrawnOnce() {
    InspectedWindow w;
    WritePass(w);
    auto held = std::make_shared<HeldRender>(w.File(Name(2)));
    TSegmentInspector& inspector = w.Create();
    inspector.Queue().Reader().RenderFile =
        [held, log = w.drawn](const std::string& path, int channel, const std::stop_token& stop) {
            log->Add(path);
            if (path == held->held && held->holding++ == 0)
                for (int i = 0; i < 30'000 && !held->open; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return frames::RenderQuickLook(path, channel, stop);
        };
    w.Open();
    QVERIFY(w.WaitUntilRead());
    QTRY_COMPARE(held->holding.load(), 1);
    test::ClickRow(*w.form->File001, 2);
    QCOMPARE(inspector.QuickLookLine->text(), QStringLiteral("pass_02.hpt, channel 4: drawing..."));
    QVERIFY(inspector.Queue().Working());
    held->open = true;
    QTRY_VERIFY(!inspector.QuickLook->pixmap().isNull());
    QCOMPARE(test::ShownQuickLook(inspector),
             inspector::ToImage(frames::RenderQuickLook(held->held, 4)));
    QTRY_VERIFY(!inspector.Queue().DrawingAhead());
    QCOMPARE(w.drawn->CountOf(held->held), 1);
}

// The file Join would write is not read while Join may write it, even for a picture
// drawn ahead before it became the output.
void DrawAheadTest::joinOutputIsGivenUpWhenJoinMayWriteIt() {
    InspectedWindow w;
    // The combined folder is the data folder, and the combined file is listed first.
    SegmentSpec spec = Segment(0);
    w.Write("pass_01-combined-02.hpt", spec);
    w.Write("pass_01.hpt", spec);
    w.Write("pass_02.hpt", Next(spec));
    const std::string output = w.File("pass_01-combined-02.hpt");
    TSegmentInspector& inspector = w.Create();
    auto holding = std::make_shared<std::atomic<int>>(0); // 1 holding, 2 asked to stop
    inspector.Queue().Reader().RenderFile = [holding, log = w.drawn,
                                             output](const std::string& path, int channel,
                                                     const std::stop_token& stop) {
        log->Add(path);
        if (path == output) {
            *holding = 1;
            if (test::WaitForStop(stop))
                *holding = 2;
        }
        return frames::RenderQuickLook(path, channel, stop);
    };
    w.Open();
    QVERIFY(w.WaitUntilRead());
    QTRY_COMPARE(holding->load(), 1);
    w.Select({1, 2}); // no current row: no picture asked for
    QTRY_COMPARE(holding->load(), 2);
    QTRY_VERIFY(!inspector.Queue().DrawingAhead());
    QCOMPARE(w.drawn->CountOf(output), 1);
    QVERIFY(!Kept(w, 0));
    QVERIFY(Kept(w, 1) && Kept(w, 2));
}

QTEST_MAIN(DrawAheadTest)
#include "DrawAheadTest.moc"
