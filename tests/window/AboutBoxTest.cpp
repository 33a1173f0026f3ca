// The about box: created hidden and centred once, shown by About, hidden by Close.
#include "tests/window/WindowTestSupport.h"

#include "toolkit/CenterOnScreen.h"
#include "window/about/ProgDetails.h"
#include "window/MainForm.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace tavrel;
using tavrel::test::StartFolder;

class AboutBoxTest final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void createdHiddenCentredWithTheTexts();
    void aboutTwiceShowsOneBox();
    void reopensWhereItWasLeft();
    void exitWorksWithTheBoxOpen();

private:
    std::unique_ptr<StartFolder> start_;
    std::unique_ptr<TMainForm> form_;
};

void AboutBoxTest::init() {
    start_ = std::make_unique<StartFolder>();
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
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const auto expected = CenteredPosition(
        screen.width(), screen.height(), box.frameGeometry().width(), box.frameGeometry().height());
    QCOMPARE(box.frameGeometry().topLeft(), QPoint(expected.X, expected.Y));
}

void AboutBoxTest::aboutTwiceShowsOneBox() {
    form_->About1->trigger();
    form_->About1->trigger();
    QVERIFY(form_->ProgDetails()->isVisible());
    QCOMPARE(form_->findChildren<TProgDetails*>().size(), 1);
    // Modeless: the main window still takes commands.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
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

void AboutBoxTest::exitWorksWithTheBoxOpen() {
    form_->About1->trigger();
    form_->Exit1->trigger();
    QVERIFY(!form_->isVisible());
    QVERIFY(!form_->ProgDetails()->testAttribute(Qt::WA_QuitOnClose));
}

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
