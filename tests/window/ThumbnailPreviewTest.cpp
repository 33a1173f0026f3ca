// Clicking a segment shows its thumbnail or the placeholder and enables Join.
#include "tests/support/TestFiles.h"
#include "tests/window/WindowTestSupport.h"

#include "frames/ThumbnailPath.h"
#include "runtime/FileSystem.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Image.h"
#include "window/MainForm.h"

#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

using namespace tavrel;
using tavrel::test::ClickRow;
using tavrel::test::DialogAnswerer;
using tavrel::test::MakeOddEntry;
using tavrel::test::MakeSparseFile;
using tavrel::test::OddEntry;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;
using tavrel::test::WriteJpeg;

namespace {

// A name as bytes: UTF-8, with "\xNN" standing for the byte NN.
std::string Bytes(const QString& name) {
    // Each four-character "\xNN" is replaced by one byte. For example, "\xff.hpt" becomes byte
    // 0xFF followed by ".hpt", which is not valid UTF-8.
    std::string bytes = name.toStdString();
    for (std::size_t at = bytes.find("\\x"); at != std::string::npos; at = bytes.find("\\x", at))
        bytes.replace(at, 4, 1, static_cast<char>(std::stoi(bytes.substr(at + 2, 2), nullptr, 16)));
    return bytes;
}

// Reads what the Thumbnail widget actually paints, not the stored picture.
QRgb PixelShown(TMainForm& form, int x, int y) {
    return form.Thumbnail->grab().toImage().pixel(x, y);
}

// JPEG encoding shifts colours slightly, so each channel may differ by up to 11. For example, a
// stored red decoded as 250,3,2 still counts.
bool Near(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) < 12 && std::abs(qGreen(a) - b.green()) < 12 &&
           std::abs(qBlue(a) - b.blue()) < 12;
}

} // namespace

class ThumbnailPreviewTest final : public QObject {
    Q_OBJECT
private slots:
    void thumbnailName_data();
    void thumbnailName();
    void showsThumbnailOrPlaceholder_data();
    void showsThumbnailOrPlaceholder();
    void largerThumbnailIsCutAtTheArea();
    void notAJpegKeepsPreviousPictureAndJoin();
    void noPlainFileIsNotRead_data();
    void noPlainFileIsNotRead();
    void emptyThumbnailFailsWhenDrawn();
    void deselectingShowsThePlaceholder();
};

// ".hpt" is replaced by ".thumb.jpg" whatever its letter case, and the rest of the path, including
// a leading "//", is kept as given.
void ThumbnailPreviewTest::thumbnailName_data() {
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("thumbnail");
    QTest::newRow("lower case") << "/data/seg01.hpt"
                                << "/data/seg01.thumb.jpg";
    QTest::newRow("upper case") << "/data/A.HPT"
                                << "/data/A.thumb.jpg";
    QTest::newRow("root") << "//x.hpt"
                          << "//x.thumb.jpg";
}

void ThumbnailPreviewTest::thumbnailName() {
    QFETCH(QString, segment);
    QFETCH(QString, thumbnail);
    QCOMPARE(QString::fromStdString(ThumbnailPath(segment.toStdString())), thumbnail);
}

// A width of 100 means the 100x50 JPEG written here was loaded. 512 is the width of the
// placeholder.
void ThumbnailPreviewTest::showsThumbnailOrPlaceholder_data() {
    QTest::addColumn<QString>("segment");
    QTest::addColumn<QString>("thumbnail"); // empty: none
    QTest::addColumn<int>("width");         // of the picture shown
    QTest::newRow("own thumbnail") << "seg01.hpt"
                                   << "seg01.thumb.jpg" << 100;
    QTest::newRow("no thumbnail") << "seg01.hpt"
                                  << "" << 512;
    QTest::newRow("upper-case segment") << "A.HPT"
                                        << "A.thumb.jpg" << 100;
    // Names differ only in letter case: found all the same.
    QTest::newRow("case differs") << "seg02.hpt"
                                  << "SEG02.THUMB.JPG" << 100;
    // A directory at the thumbnail's path is not taken as a picture, so the placeholder appears.
    QTest::newRow("folder of that name") << "seg03.hpt"
                                         << "<folder>" << 512;
    // Letter case beyond ASCII folds as the list sorts.
    QTest::newRow("case differs beyond ASCII") << "ÄRGER.hpt"
                                               << "ärger.thumb.jpg" << 100;
    QTest::newRow("case differs, Greek") << "ΣΟΦΙΑ.hpt"
                                         << "σοφια.THUMB.JPG" << 100;
    // Names that are no valid text both read as the same replacement character: they
    // still are different names.
    QTest::newRow("undecodable names differ") << "\\xff.hpt"
                                              << "\\xfe.thumb.jpg" << 512;
}

void ThumbnailPreviewTest::showsThumbnailOrPlaceholder() {
    QFETCH(QString, segment);
    QFETCH(QString, thumbnail);
    QFETCH(int, width);
    StartFolder start;
    const std::string segmentName = Bytes(segment);
    // The content of the segment file is irrelevant here; only its name matters for the thumbnail
    // lookup.
    WriteFile(start.File(segmentName), std::string(13864, 'x'));
    if (thumbnail == QLatin1String("<folder>"))
        CreateDir(start.File(ThumbnailPath(segmentName)));
    else if (!thumbnail.isEmpty())
        WriteJpeg(start.File(Bytes(thumbnail)), 100, 50, Qt::red);
    TMainForm form;
    form.FormCreate();
    form.show();
    // Nothing is shown before the first click, and after it there is always a picture, either the
    // thumbnail or the placeholder.
    QVERIFY(form.Thumbnail->Picture().Empty());
    ClickRow(*form.File001, 0);
    QVERIFY(!form.Thumbnail->Picture().Empty());
    QCOMPARE(form.Thumbnail->Picture().Width(), width);
    QVERIFY(form.JoinUp->isEnabled());
    if (width == 100)
        QVERIFY(Near(PixelShown(form, 10, 10), Qt::red));
}

// The 600x300 picture is larger than the 512x270 area. The grab keeps the area's size, and even
// its far corner still shows the picture.
void ThumbnailPreviewTest::largerThumbnailIsCutAtTheArea() {
    StartFolder start;
    WriteFile(start.File("big.hpt"), "");
    WriteJpeg(start.File("big.thumb.jpg"), 600, 300, Qt::blue);
    TMainForm form;
    form.FormCreate();
    form.show();
    ClickRow(*form.File001, 0);
    const QImage shown = form.Thumbnail->grab().toImage();
    QCOMPARE(shown.size(), QSize(512, 270));
    QVERIFY(Near(shown.pixel(0, 0), Qt::blue));
    QVERIFY(Near(shown.pixel(511, 269), Qt::blue));
}

// A file with the thumbnail's name that is not a JPEG makes libjpeg report JERR_NO_SOI. The
// message shows the error number.
void ThumbnailPreviewTest::notAJpegKeepsPreviousPictureAndJoin() {
    StartFolder start;
    WriteFile(start.File("a.hpt"), "");
    WriteFile(start.File("b.hpt"), "");
    WriteJpeg(start.File("a.thumb.jpg"), 100, 50, Qt::green);
    WriteFile(start.File("b.thumb.jpg"), "this is a text file, not a picture\n");
    TMainForm form;
    form.FormCreate();
    form.show();
    ClickRow(*form.File001, 0);
    QCOMPARE(form.Thumbnail->Picture().Width(), 100);
    // Disabled by hand so that only a successful load could enable it again. It stays off when
    // loading fails.
    form.JoinUp->setEnabled(false);
    DialogAnswerer answerer;
    ClickRow(*form.File001, 1);
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("JPEG error #%1.").arg(JERR_NO_SOI));
    QCOMPARE(form.Thumbnail->Picture().Width(), 100);
    QVERIFY(!form.JoinUp->isEnabled());
}

void ThumbnailPreviewTest::noPlainFileIsNotRead_data() {
    QTest::addColumn<QString>("kind");
    // Opening it would wait for a writer for good.
    QTest::newRow("named pipe") << QStringLiteral("pipe");
    // Reading it would go on until memory runs out.
    QTest::newRow("link to /dev/zero") << QStringLiteral("device");
    QTest::newRow("socket") << QStringLiteral("socket");
    // Far larger than any thumbnail: refused on its size, before a byte is read.
    QTest::newRow("64 MiB and one byte") << QStringLiteral("oversized");
}

void ThumbnailPreviewTest::noPlainFileIsNotRead() {
    QFETCH(QString, kind);
    StartFolder start;
    WriteFile(start.File("a.hpt"), "");
    WriteFile(start.File("b.hpt"), "");
    WriteJpeg(start.File("a.thumb.jpg"), 100, 50, Qt::green);
    const std::string thumbnail = start.File("b.thumb.jpg");
    if (kind == QLatin1String("pipe"))
        MakeOddEntry(OddEntry::NamedPipe, thumbnail);
    else if (kind == QLatin1String("device"))
        MakeOddEntry(OddEntry::EndlessDevice, thumbnail);
    else if (kind == QLatin1String("socket"))
        MakeOddEntry(OddEntry::Socket, thumbnail);
    else
        MakeSparseFile(thumbnail, (64LL << 20) + 1);
    TMainForm form;
    form.FormCreate();
    form.show();
    ClickRow(*form.File001, 0);
    QCOMPARE(form.Thumbnail->Picture().Width(), 100);
    form.JoinUp->setEnabled(false);

    DialogAnswerer answerer;
    QElapsedTimer clock;
    qint64 tookMs = -1;
    // Records the time when the box appears, before it is answered, so the measurement covers only
    // the work done before the message.
    answerer.BeforeAnswer = [&](const test::SeenDialog&) { tookMs = clock.elapsed(); };
    const test::Watchdog watchdog(30); // a load that blocks ends the test here
    clock.start();
    ClickRow(*form.File001, 1);
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QString::fromStdString("Cannot open file " + thumbnail + "."));
    // A hang guard, not a speed target: the message comes at once, nothing is read first.
    QVERIFY2(tookMs < 1000, QByteArray::number(tookMs).constData());
    QCOMPARE(form.Thumbnail->Picture().Width(), 100);
    QVERIFY(!form.JoinUp->isEnabled());
}

// An empty file passes the click, and libjpeg reports JERR_INPUT_EMPTY only when the picture is
// first drawn.
void ThumbnailPreviewTest::emptyThumbnailFailsWhenDrawn() {
    StartFolder start;
    WriteFile(start.File("a.hpt"), "");
    WriteFile(start.File("a.thumb.jpg"), "");
    TMainForm form;
    form.FormCreate();
    form.show();
    DialogAnswerer answerer;
    ClickRow(*form.File001, 0);
    // The click itself succeeds; the error comes with the first drawing, once.
    QVERIFY(form.JoinUp->isEnabled());
    form.Thumbnail->repaint();
    QTRY_COMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("JPEG error #%1.").arg(JERR_INPUT_EMPTY));
    // The second repaint and the 50 ms wait show that the failure is reported once, not on every
    // paint.
    form.Thumbnail->repaint();
    QTest::qWait(50);
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
}

void ThumbnailPreviewTest::deselectingShowsThePlaceholder() {
    StartFolder start;
    WriteFile(start.File("a.hpt"), "");
    WriteJpeg(start.File("a.thumb.jpg"), 100, 50, Qt::green);
    TMainForm form;
    form.FormCreate();
    form.show();
    ClickRow(*form.File001, 0);
    QCOMPARE(form.Thumbnail->Picture().Width(), 100);
    form.JoinUp->setEnabled(false);
    // A Ctrl-click on the selected row clears the selection. The placeholder comes back and Join
    // is enabled again.
    ClickRow(*form.File001, 0, Qt::ControlModifier);
    QVERIFY(form.File001->FileName().empty());
    QCOMPARE(form.Thumbnail->Picture().Width(), 512);
    QVERIFY(form.JoinUp->isEnabled());
}

QTEST_MAIN(ThumbnailPreviewTest)
#include "ThumbnailPreviewTest.moc"
