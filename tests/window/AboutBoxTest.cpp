// The about box: created hidden and centred once, shown by About, hidden by Close; modeless,
// and no obstacle to the program's end.
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "tests/support/TestFiles.h"
#include "toolkit/DirectoryListBox.h"
#include "window/about/ProgDetails.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tavrel;
using tavrel::test::StartFolder;

class AboutBoxTest final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createdHiddenCentredWithTheTexts();
    void aboutWhileShownBringsItToTheFrontWhereItIs();
    void mainWindowTakesTheUsersClicksWhileTheBoxIsOpen();
    void reopensWhereItWasLeft();
    void exitEndsTheProgramWithTheBoxOpen();

private:
    std::unique_ptr<StartFolder> start_;
    std::unique_ptr<TMainForm> form_;
};

void AboutBoxTest::init() {
    start_ = std::make_unique<StartFolder>();
    CreateDir(start_->File("data")); // a folder for the folder list to enter
    form_ = std::make_unique<TMainForm>();
    form_->FormCreate();
    form_->CreateProgDetails();
    form_->show();
}

void AboutBoxTest::cleanup() {
    form_.reset();
    start_.reset();
}

void AboutBoxTest::createdHiddenCentredWithTheTexts() {
    TProgDetails& box = *form_->ProgDetails();
    QVERIFY(!box.isVisible());
    QCOMPARE(box.windowTitle(), QStringLiteral("ProgDetails"));
    QCOMPARE(box.size(), QSize(292, 173));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QCOMPARE(box.progname->text(), QStringLiteral("Tavrel and Thumbnail Viewer"));
    QCOMPARE(box.Version->text(), QStringLiteral("Version 1.0"));
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Z][a-z]+ [0-9]{1,2}, [0-9]{4}$"))
                .match(box.Date->text())
                .hasMatch());
    QVERIFY(box.Label4->text().startsWith(QStringLiteral("Email: ")));
    QCOMPARE(box.Button1->text(), QStringLiteral("&Close"));
    QCOMPARE(box.Image1->pixmap().size(), QSize(64, 64));
    // The offscreen screen is 800 x 800 and draws no frame, so the box's frame is its own
    // 292 x 173: (800 - 292) / 2 = 254 and (800 - 173) / 2 = 313.5, truncated to 313.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
    QCOMPARE(box.frameGeometry(), QRect(254, 313, 292, 173));
}

void AboutBoxTest::aboutWhileShownBringsItToTheFrontWhereItIs() {
    TProgDetails& box = *form_->ProgDetails();
    form_->About1->trigger();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.move(40, 30);
    const QPoint moved = box.pos();
    // The user goes back to the main window; the box stays open behind it.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QVERIFY(box.isVisible());

    form_->About1->trigger();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QVERIFY(box.isVisible());
    QCOMPARE(box.pos(), moved); // not centred again
}

// A click goes to the main window through the window system, as a user's click does, so a
// modal box would swallow it.
void AboutBoxTest::mainWindowTakesTheUsersClicksWhileTheBoxIsOpen() {
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->About1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(form_->ProgDetails()));

    DirectoryListBox& folders = *form_->Dir001;
    int row = 0;
    while (row < folders.count() && folders.LinePath(row) != start_->File("data"))
        ++row;
    QVERIFY(row < folders.count());
    const QPoint line =
        folders.viewport()->mapTo(form_.get(), folders.visualItemRect(folders.item(row)).center());
    QTest::mouseDClick(form_->windowHandle(), Qt::LeftButton, {}, line);

    QCOMPARE(folders.Directory(), start_->File("data"));
    QVERIFY(form_->ProgDetails()->isVisible());
}

void AboutBoxTest::reopensWhereItWasLeft() {
    form_->About1->trigger();
    form_->ProgDetails()->move(40, 30);
    const QPoint moved = form_->ProgDetails()->pos();
    form_->ProgDetails()->Button1->click();
    QVERIFY(!form_->ProgDetails()->isVisible());
    form_->About1->trigger();
    QVERIFY(form_->ProgDetails()->isVisible());
    QCOMPARE(form_->ProgDetails()->pos(), moved);
    // The title bar's close hides it the same way.
    form_->ProgDetails()->close();
    QVERIFY(!form_->ProgDetails()->isVisible());
    form_->About1->trigger();
    QVERIFY(form_->ProgDetails()->isVisible());
}

// Exit with the box open must end the program's event loop, as main() runs it: the main
// window closes, Qt finds no window left that keeps the program running, and the loop
// ends. Where a window would keep it running, the test ends the loop itself and fails.
void AboutBoxTest::exitEndsTheProgramWithTheBoxOpen() {
    bool closed = false;
    bool lastWindowClosed = false;
    const QObject listening; // ends the connection with this function
    connect(qApp, &QGuiApplication::lastWindowClosed, &listening,
            [&lastWindowClosed] { lastWindowClosed = true; });
    QTimer::singleShot(0, &listening, [&] {
        form_->About1->trigger();
        form_->Exit1->trigger();
        closed = !form_->isVisible();
        if (!closed || !lastWindowClosed)
            QApplication::exit(1); // nothing else would end the loop
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(closed);
    QVERIFY(lastWindowClosed);
    QCOMPARE(test::ReadFile(start_->File("tavr.loc")),
             start_->Path() + "\r\n" + start_->Path() + "\r\n");
}

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
