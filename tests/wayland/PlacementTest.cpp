// Placement of the windows: centred where the program places its windows, left to the
// compositor under Wayland, which places windows itself, silently.
#include "tests/window/WindowTestSupport.h"

#include "toolkit/CenterOnScreen.h"
#include "window/about/ProgDetails.h"
#include "window/MainForm.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace tavrel;
using tavrel::test::StartFolder;

namespace {

// Matches any platform plugin name that begins with "wayland".
bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Top-left that centres the window's frame, decorations included, on the primary screen, as
// CenteredPosition computes it.
QPoint CentredFor(const QWidget& window) {
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const auto position =
        CenteredPosition(screen.width(), screen.height(), window.frameGeometry().width(),
                         window.frameGeometry().height());
    return {position.X, position.Y};
}

// Everything Qt and the program print while it lives.
class PrintedMessages final {
public:
    // Clears messages left by earlier tests. The handler is a lambda without captures, so it
    // converts to the function pointer Qt takes, and it appends to the static list.
    PrintedMessages() {
        Messages().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { Messages() << text; });
    }
    // Puts back whichever handler was installed before.
    ~PrintedMessages() { qInstallMessageHandler(previous_); }
    // Copies are forbidden, since each copy would restore the handler again.
    PrintedMessages(const PrintedMessages&) = delete;
    PrintedMessages& operator=(const PrintedMessages&) = delete;
    // A function-local static, because the capture-free handler can reach shared state only this
    // way.
    static QStringList& Messages() {
        static QStringList messages;
        return messages;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace

class PlacementTest final : public QObject {
    Q_OBJECT
private slots:
    void windowsAreCentred();
    void waylandLeavesPlacementToTheCompositor();
};

void PlacementTest::windowsAreCentred() {
    if (OnWayland())
        QSKIP("On Wayland the compositor places windows; the program does not move them");
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    // After FormCreate the main form's frame must sit at the centred position, and so must the
    // about dialog built next.
    QCOMPARE(form.frameGeometry().topLeft(), CentredFor(form));
    TProgDetails about(form);
    QCOMPARE(about.frameGeometry().topLeft(), CentredFor(about));
}

void PlacementTest::waylandLeavesPlacementToTheCompositor() {
    if (!OnWayland())
        QSKIP("Needs the wayland platform: tests/wayland/run-wayland.sh runs it there");
    StartFolder start;
    PrintedMessages printed;
    TMainForm form;
    form.FormCreate();
    form.CreateProgDetails();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Qt would take a move as asked and report it, though the compositor ignores it.
    const QPoint placed = form.pos();
    CenterOnScreen(form);
    // The position is unchanged after CenterOnScreen and differs from the centred point, so the
    // call did not move the window.
    QCOMPARE(form.pos(), placed);
    QVERIFY(placed != CentredFor(form));
    // Opening the about dialog and clicking its Button1 must print no messages at all.
    form.About1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(form.ProgDetails()));
    form.ProgDetails()->Button1->click();
    // 100 ms gives pending events time to run before the messages are checked.
    QTest::qWait(100);
    QVERIFY2(PrintedMessages::Messages().isEmpty(),
             qPrintable(PrintedMessages::Messages().join(u'\n')));
}

QTEST_MAIN(PlacementTest)
#include "PlacementTest.moc"
