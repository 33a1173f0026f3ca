// A thumbnail drawn by tavrel-join is shown by the main window like a recorder's own.
#include "tests/support/hrpt/SegmentGenerator.h"
#include "tests/window/WindowTestSupport.h"

#include "frames/FrameTime.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Image.h"
#include "window/MainForm.h"

#include <QProcess>
#include <QTest>

using namespace tavrel;

namespace {

// Bright in the first 200 records, dark after them.
std::uint16_t BrightStart(int record, int, int) {
    return record < 200 ? 900 : 100;
}

int GreyShown(TMainForm& form, int x, int y) {
    return qGray(form.Thumbnail->grab().toImage().pixel(x, y));
}

} // namespace

class DrawnThumbnailTest final : public QObject {
    Q_OBJECT
private slots:
    void showsTheThumbnailTheToolDrew();
};

void DrawnThumbnailTest::showsTheThumbnailTheToolDrew() {
    test::StartFolder start;
    test::SegmentSpec spec;
    spec.start = frames::FrameTime(2026, 345, 50'531'250);
    spec.pixel = BrightStart;
    test::WriteSegment(start.File("pass_01.hpt"), spec);

    QProcess tool;
    tool.start(QStringLiteral(TAVREL_JOIN_PROGRAM),
               {QStringLiteral("thumbnail"), QString::fromStdString(start.File("pass_01.hpt"))});
    QVERIFY(tool.waitForFinished(60'000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);

    TMainForm form;
    form.FormCreate();
    form.show();
    test::ClickRow(*form.File001, 0);
    QCOMPARE(form.Thumbnail->Picture().Width(), 512);
    QCOMPARE(form.Thumbnail->Picture().Height(), 270);
    // The whole preview area, the segment's first records at the top.
    QVERIFY(GreyShown(form, 256, 20) > 230);
    QVERIFY(GreyShown(form, 256, 260) < 25);
}

QTEST_MAIN(DrawnThumbnailTest)
#include "DrawnThumbnailTest.moc"
