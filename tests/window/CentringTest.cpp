// Windows and message boxes are centred on the screen by their outer frame, as finally shown.
#include "tests/window/WindowTestSupport.h"

#include "toolkit/CenterOnScreen.h"
#include "toolkit/MessageDialogs.h"
#include "window/about/ProgDetails.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::StartFolder;

namespace {

// Where the frame of a window of this outer size belongs.
QPoint Centre(const QSize& frame) {
    // Reads the primary screen's size and asks CenteredPosition where a frame of the given outer
    // size has its top-left corner. For example, a 292 x 173 frame on an 800 x 800 screen belongs
    // at (254, 313).
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const auto at =
        CenteredPosition(screen.width(), screen.height(), frame.width(), frame.height());
    return {at.X, at.Y};
}

} // namespace

class CentringTest final : public QObject {
    Q_OBJECT
private slots:
    void messageBoxesByTheirFinalFrame_data();
    void messageBoxesByTheirFinalFrame();
    void mainWindowByItsFrameOnceShown();
    void aboutBoxByItsFrameOnlyAtStartUp();
};

// The kind column picks the function to call from the show array in the test: 0 is ShowMessage, 1
// is ShowWarning and 2 is AskConfirmation. The five-line text makes the box wider and taller than
// the one-line text, so a box centred on a size other than its final one lands off centre.
void CentringTest::messageBoxesByTheirFinalFrame_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const QString lines = QStringLiteral("Data folder\n/a/rather/long/path/to/the/segments\n\n"
                                         "Combined folder\n/another/long/path/Combined");
    QTest::newRow("plain message, one line") << 0 << QStringLiteral("Done");
    QTest::newRow("plain message, five lines") << 0 << lines;
    QTest::newRow("warning") << 1 << lines;
    QTest::newRow("confirmation") << 2 << QStringLiteral("File exists - Overwrite? (Y/N)");
}

void CentringTest::messageBoxesByTheirFinalFrame() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QRect frame;
    DialogAnswerer answerer;
    // BeforeAnswer runs while the box is open, before the answerer closes it. The active modal
    // widget at that moment is the box itself, so its frame is read as it is really shown.
    answerer.BeforeAnswer = [&](const test::SeenDialog&) {
        frame = QApplication::activeModalWidget()->frameGeometry();
    };
    const std::function<void()> show[] = {[&] { ShowMessage(text); }, [&] { ShowWarning(text); },
                                          [&] { AskConfirmation(text); }};
    // Blocks until the answerer has dismissed the box.
    show[kind]();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    // A default QRect is invalid, so this fails if the hook never ran and no frame was recorded.
    QVERIFY(frame.isValid());
    QCOMPARE(frame.topLeft(), Centre(frame.size()));
}

void CentringTest::mainWindowByItsFrameOnceShown() {
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // QTRY_COMPARE retries for a while, because the frame's final place and size can arrive from
    // the window system after the window is exposed.
    QTRY_COMPARE(form.frameGeometry().topLeft(), Centre(form.frameGeometry().size()));
}

void CentringTest::aboutBoxByItsFrameOnlyAtStartUp() {
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    form.CreateProgDetails();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TProgDetails& box = *form.ProgDetails();
    form.About1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The first showing through About is centred by its frame.
    QTRY_COMPARE(box.frameGeometry().topLeft(), Centre(box.frameGeometry().size()));
    // Moved, closed and opened again: it stays where the user left it.
    box.move(40, 30);
    const QPoint moved = box.pos();
    box.Button1->click();
    form.About1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Gives any deferred placement a chance to run, so a second centring after reopening would
    // show up in the comparison below.
    QTest::qWait(50);
    QCOMPARE(box.pos(), moved);
}

QTEST_MAIN(CentringTest)
#include "CentringTest.moc"
