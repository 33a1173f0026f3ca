/*
 * Qt Test cases for loading JpegPicture and for the Image widget that paints it. Loading can throw
 * EJpegError, as it does for a text file, or a "Cannot open file" error. Decoding waits for the
 * first Pixels() call, and TakeDecodeError() hands out any decode error once and then returns 0.
 * The widget tests grab an Image to a QImage and then run the event loop, so that an error box
 * recorded by DialogAnswerer can appear. They check that the box comes only after the paint, only
 * once, and not again for a copied picture.
 */
#include "tests/faults/Unprivileged.h"
#include "tests/support/Dialogs.h"
#include "tests/support/TestFiles.h"
#include "tests/toolkit/JpegFixtures.h"
#include "toolkit/Image.h"
#include "toolkit/JpegDecoder.h"
#include "toolkit/JpegPicture.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QtTest>

#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

#include <jpeglib.h>

#include <jerror.h>

using tavrel::Image;
using tavrel::JpegPicture;
using tavrel::test::Bytes;
using tavrel::test::Rgb;

namespace {

using tavrel::test::ColourTolerance;
using tavrel::test::Quadrants;

constexpr int Width = tavrel::test::QuadrantsWidth;
constexpr int Height = tavrel::test::QuadrantsHeight;
// The colour these tests expect where rows were not decoded.
constexpr QRgb MissingRows = 0xFF808080u;

Bytes GoodJpeg() {
    return tavrel::test::QuadrantsJpeg();
}

// True only when every channel lies within ColourTolerance.
bool Near(QRgb actual, const Rgb& expected) {
    return std::abs(qRed(actual) - expected.R) <= ColourTolerance &&
           std::abs(qGreen(actual) - expected.G) <= ColourTolerance &&
           std::abs(qBlue(actual) - expected.B) <= ColourTolerance;
}

// Failure text for QVERIFY2, converted to Latin-1 because it needs a plain char pointer.
QByteArray Describe(QRgb actual, const Rgb& expected) {
    return QStringLiteral("got %1,%2,%3 expected %4,%5,%6")
        .arg(qRed(actual))
        .arg(qGreen(actual))
        .arg(qBlue(actual))
        .arg(expected.R)
        .arg(expected.G)
        .arg(expected.B)
        .toLatin1();
}

// A macro, so that QVERIFY2 reports and returns from the function it is written in.
#define EXPECT_COLOUR(image, x, y, expected)                                                       \
    QVERIFY2(Near((image).pixel((x), (y)), (expected)),                                            \
             Describe((image).pixel((x), (y)), (expected)).constData())

void ExpectQuadrants(const QImage& image) {
    for (const auto& [x, y] : tavrel::test::QuadrantMiddles)
        EXPECT_COLOUR(image, x, y, Quadrants(x, y));
}

// Built the same way as EJpegError::what(), which JpegDecoderTest checks.
std::string JpegErrorText(int code) {
    return "JPEG error #" + std::to_string(code);
}

// A decoding error as the error box shows it, full stop added.
QString ErrorBoxShows(int code) {
    return QString::fromStdString(JpegErrorText(code)) + QLatin1Char('.');
}

// An empty result means loading succeeded; otherwise it holds the message of whatever
// std::exception was thrown.
std::string LoadError(const std::string& path) {
    try {
        JpegPicture::LoadFromFile(path);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

JpegPicture PictureOf(const Bytes& bytes) {
    return JpegPicture::FromData(bytes);
}

} // namespace

// Lets Bytes be used as a QTest data column.
Q_DECLARE_METATYPE(Bytes)

class JpegTest final : public QObject {
    Q_OBJECT

private slots:
    void loadsAndDecodesAGoodFile() {
        tavrel::test::TempDir dir;
        tavrel::test::WriteFile(dir.File("a.thumb.jpg"), tavrel::test::AsString(GoodJpeg()));
        JpegPicture picture = JpegPicture::LoadFromFile(dir.File("a.thumb.jpg"));
        QVERIFY(!picture.Empty());
        QCOMPARE(picture.Width(), Width);
        QCOMPARE(picture.Height(), Height);
        const QImage& pixels = picture.Pixels();
        QCOMPARE(pixels.size(), QSize(Width, Height));
        ExpectQuadrants(pixels);
        QCOMPARE(picture.TakeDecodeError(), 0);
    }

    void refusedHeaderThrowsJpegError() {
        tavrel::test::TempDir dir;
        tavrel::test::WriteFile(dir.File("a.thumb.jpg"), "This is a text file.\r\n");
        // A text file has no start marker, so it is refused at load with JERR_NO_SOI, and the
        // exception is specifically EJpegError.
        QCOMPARE(LoadError(dir.File("a.thumb.jpg")), JpegErrorText(JERR_NO_SOI));
        QVERIFY_THROWS_EXCEPTION(tavrel::EJpegError,
                                 JpegPicture::LoadFromFile(dir.File("a.thumb.jpg")));
    }

    // Root reads a file of any mode, so as root the case runs again as another user, in a
    // fresh run of this program.
    void unreadableFilesCannotBeOpened() {
        // As root, the slot reruns itself by name as another user and passes only if that run
        // exits with 0.
        if (tavrel::test::IgnoresFileModes()) {
            QCOMPARE(tavrel::test::RunAsUnprivilegedUser(QTest::currentTestFunction()), 0);
            return;
        }
        tavrel::test::TempDir dir;
        QCOMPARE(LoadError(dir.File("missing.jpg")), "Cannot open file " + dir.File("missing.jpg"));
        // A directory is reported the same way as a missing file.
        QCOMPARE(LoadError(dir.Path()), "Cannot open file " + dir.Path());

        const std::string locked = dir.File("locked.jpg");
        tavrel::test::WriteFile(locked, tavrel::test::AsString(GoodJpeg()));
        // Mode 0 removes every permission, so opening must fail for a non-root user.
        QCOMPARE(::chmod(locked.c_str(), 0), 0);
        QCOMPARE(LoadError(locked), "Cannot open file " + locked);
    }

    // Loading succeeds; the fault shows when the pixels are first needed, and only once.
    void decodeErrorsComeOnceWithThePixels_data() {
        // rowsKept tells whether the quadrants survive. Errors found at the start of the scan
        // leave MissingRows, while the second-scan error comes after every row is done.
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("rowsKept");
        QTest::newRow("empty file") << Bytes{} << int{JERR_INPUT_EMPTY} << false;
        QTest::newRow("impossible Huffman table")
            << tavrel::test::WithImpossibleHuffmanTable(GoodJpeg()) << int{JERR_BAD_HUFF_TABLE}
            << false;
        QTest::newRow("second scan")
            << tavrel::test::WithSecondScan(GoodJpeg()) << int{JERR_EOI_EXPECTED} << true;
    }
    void decodeErrorsComeOnceWithThePixels() {
        QFETCH(Bytes, bytes);
        QFETCH(int, code);
        QFETCH(bool, rowsKept);
        tavrel::test::TempDir dir;
        tavrel::test::WriteFile(dir.File("a.thumb.jpg"), tavrel::test::AsString(bytes));
        JpegPicture picture = JpegPicture::LoadFromFile(dir.File("a.thumb.jpg"));
        QVERIFY(!picture.Empty());
        // Loading does not decode, so no error is waiting yet.
        QCOMPARE(picture.TakeDecodeError(), 0); // nothing decoded yet

        const QImage pixels = picture.Pixels();
        QCOMPARE(picture.TakeDecodeError(), code);
        // The error is handed out once, and a second Pixels() call neither decodes again nor
        // reports it again.
        QCOMPARE(picture.TakeDecodeError(), 0);
        picture.Pixels();
        QCOMPARE(picture.TakeDecodeError(), 0);

        // An empty file has no header, so the picture has size 0 and a null image.
        if (bytes.empty()) {
            QCOMPARE(picture.Width(), 0);
            QCOMPARE(picture.Height(), 0);
            QVERIFY(pixels.isNull());
            return;
        }
        QCOMPARE(pixels.size(), QSize(Width, Height));
        if (rowsKept) {
            ExpectQuadrants(pixels);
        } else {
            // Opposite corners both showing MissingRows means no part of the picture was filled.
            QCOMPARE(pixels.pixel(0, 0), MissingRows);
            QCOMPARE(pixels.pixel(Width - 1, Height - 1), MissingRows);
        }
    }

    void damageLibjpegWarnsAboutIsShownWithoutError() {
        // Cut at 60% of the compressed data: only the top-left middle is checked, since it lies in
        // the earliest rows.
        JpegPicture picture = PictureOf(tavrel::test::CutInScan(GoodJpeg(), 0.6));
        const QImage& pixels = picture.Pixels();
        QCOMPARE(picture.TakeDecodeError(), 0);
        QCOMPARE(pixels.size(), QSize(Width, Height));
        EXPECT_COLOUR(pixels, 6, 4, Quadrants(6, 4));
    }

    void storedPicturesLoad_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // ":/" paths name Qt resources, which LoadFromFile opens like files.
        QTest::newRow("placeholder") << ":/placeholder.jpg" << QSize(512, 270);
        QTest::newRow("satellite") << ":/satellite.jpg" << QSize(180, 236);
    }
    void storedPicturesLoad() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        JpegPicture picture = JpegPicture::LoadFromFile(name.toStdString());
        QCOMPARE(QSize(picture.Width(), picture.Height()), size);
        QCOMPARE(picture.Pixels().size(), size);
        QCOMPARE(picture.TakeDecodeError(), 0);
    }

    void imageDrawsUnscaledFromTheTopLeftClipped() {
        // Red top-left block; blue where a 512 x 270 area ends; green between.
        const Bytes jpeg = tavrel::test::EncodeJpeg(600, 300, [](int x, int y) {
            if (x >= 512 || y >= 270)
                return Rgb{20, 30, 230};
            return x < 256 && y < 128 ? Rgb{230, 20, 20} : Rgb{20, 200, 40};
        });
        Image image;
        image.resize(512, 270);
        image.SetPicture(PictureOf(jpeg));
        const QImage shot = image.grab().toImage();
        QCOMPARE(shot.size(), QSize(512, 270));
        // Red at (4, 4) and (250, 120), then green just past the red block and near the widget's
        // far corner, with no blue anywhere: the picture is drawn at the top left, unscaled and
        // clipped.
        EXPECT_COLOUR(shot, 4, 4, (Rgb{230, 20, 20}));
        EXPECT_COLOUR(shot, 250, 120, (Rgb{230, 20, 20}));
        EXPECT_COLOUR(shot, 262, 134, (Rgb{20, 200, 40}));
        EXPECT_COLOUR(shot, 505, 263, (Rgb{20, 200, 40}));
    }

    // Around a smaller picture, and with none, the parent's background shows.
    void parentBackgroundShowsWhereThereIsNoPicture_data() {
        QTest::addColumn<bool>("withPicture");
        QTest::newRow("no picture") << false;
        QTest::newRow("smaller picture") << true;
    }
    void parentBackgroundShowsWhereThereIsNoPicture() {
        QFETCH(bool, withPicture);
        const Rgb background{200, 0, 200};
        // The parent fills itself with the magenta palette colour, and the Image covers it
        // completely.
        QWidget parent;
        parent.resize(120, 80);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, QColor(background.R, background.G, background.B));
        parent.setPalette(palette);
        parent.setAutoFillBackground(true);
        auto* image = new Image(&parent);
        image->setGeometry(0, 0, 120, 80);
        if (withPicture)
            image->SetPicture(PictureOf(GoodJpeg()));

        const QImage shot = parent.grab().toImage();
        // (100, 60) lies outside the 48 x 32 picture, so it must show the parent; (6, 4) shows the
        // picture when there is one.
        EXPECT_COLOUR(shot, 100, 60, background);
        EXPECT_COLOUR(shot, 6, 4, withPicture ? Quadrants(6, 4) : background);
    }

    void autoSizeTakesThePicturesSize() {
        Image image;
        image.resize(10, 10);
        image.SetPicture(PictureOf(GoodJpeg()));
        // Without auto-size the widget keeps its size; after SetAutoSize(true), the next
        // SetPicture resizes it to the picture's 180 x 236.
        QCOMPARE(image.size(), QSize(10, 10));
        image.SetAutoSize(true);
        image.SetPicture(JpegPicture::LoadFromFile(":/satellite.jpg"));
        QCOMPARE(image.size(), QSize(180, 236));
    }

    void decodeErrorIsPostedAfterThePaintAndOnce() {
        Image image;
        image.resize(Width, Height);
        // Created before the picture is set, so every box from then on is recorded.
        tavrel::test::DialogAnswerer boxes;
        image.SetPicture(PictureOf(tavrel::test::WithImpossibleHuffmanTable(GoodJpeg())));

        const QImage shot = image.grab().toImage();
        // grab() paints at once, but the box has to wait until the event loop runs.
        QVERIFY(boxes.Seen.empty()); // never from inside the paint
        QCOMPARE(shot.pixel(4, 4), MissingRows);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.ErrorTexts(), QStringList{ErrorBoxShows(JERR_BAD_HUFF_TABLE)});

        // A second paint posts nothing new.
        image.grab();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.Seen.size(), std::size_t{1});
    }

    void hugeClaimedSizeIsReportedNotDrawn() {
        JpegPicture picture = PictureOf(tavrel::test::WithFrameSize(GoodJpeg(), 65500, 65500));
        // The claimed size is read from the header without decoding.
        QCOMPARE(picture.Width(), 65500);
        Image image;
        image.resize(Width, Height);
        tavrel::test::DialogAnswerer boxes;
        image.SetPicture(picture);
        image.grab();
        QCoreApplication::processEvents();
        JpegPicture drawn = image.Picture();
        // Decoding is refused, so there are no pixels, and the box reports the size as too big.
        QVERIFY(drawn.Pixels().isNull());
        QCOMPARE(boxes.ErrorTexts(), QStringList{ErrorBoxShows(JERR_IMAGE_TOO_BIG)});
    }

    void copiedPictureKeepsItsPixelsAndReportsNoErrorTwice() {
        // A picture copied from an image that has shown it: the copy draws the same
        // pixels and does not report the error already shown.
        JpegPicture original = PictureOf(tavrel::test::WithSecondScan(GoodJpeg()));
        Image first;
        Image second;
        first.resize(Width, Height);
        second.resize(Width, Height);
        tavrel::test::DialogAnswerer boxes;
        first.SetPicture(original);
        first.grab();
        QCoreApplication::processEvents();
        const QString message = ErrorBoxShows(JERR_EOI_EXPECTED);
        QCOMPARE(boxes.ErrorTexts(), QStringList{message});

        // The copy taken from first.Picture() keeps the decoded pixels and the error already
        // handed out.
        second.SetPicture(first.Picture());
        const QImage shot = second.grab().toImage();
        QCoreApplication::processEvents();
        ExpectQuadrants(shot);
        // Still the single message from the first image.
        QCOMPARE(boxes.ErrorTexts(), QStringList{message});
    }
};

QTEST_MAIN(JpegTest)
#include "JpegTest.moc"
