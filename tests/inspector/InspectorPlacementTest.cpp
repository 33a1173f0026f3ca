// Where the inspector opens: beside the main window where the screen has room, else clear of
// its folder and segment lists, always wholly on the screen.
#include "window/inspector/Placement.h"

#include <QTest>

using tavrel::inspector::PlaceBeside;
using tavrel::inspector::PlacementInput;

namespace {

// The main window's frame (531 x 596 below a menu bar, in a frame of 4, 4, 4 and 23 pixels
// with the menu bar) at `mainAt`, its folder list and segment list where it draws them.
PlacementInput Input(const QRect& room, const QPoint& mainAt) {
    const QRect main(mainAt, QSize(539, 645));
    return {.room = room,
            .main = main,
            .lists = {QRect(main.topLeft() + QPoint(152, 35), QSize(177, 205)),
                      QRect(main.topLeft() + QPoint(12, 59), QSize(133, 181))},
            .wanted = QSize(908, 723),
            .least = QSize(488, 383)};
}

// The main window centred in a screen of `size`.
PlacementInput Centred(const QSize& size) {
    return Input(QRect(QPoint(0, 0), size),
                 QPoint((size.width() - 539) / 2, (size.height() - 645) / 2));
}

} // namespace

Q_DECLARE_METATYPE(PlacementInput)

class InspectorPlacementTest final : public QObject {
    Q_OBJECT
private slots:
    void opensBesideTheMainWindowOrClearOfItsLists_data();
    void opensBesideTheMainWindowOrClearOfItsLists();
};

void InspectorPlacementTest::opensBesideTheMainWindowOrClearOfItsLists_data() {
    QTest::addColumn<PlacementInput>("input");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("1920x1080: right of the main window, narrowed to the room")
        << Centred({1920, 1080}) << QRect(1237, 217, 683, 723);
    QTest::newRow("1600x1000: right of the main window")
        << Centred({1600, 1000}) << QRect(1077, 177, 523, 723);
    QTest::newRow("1280x900: no room beside it; right of the lists, over the least of it")
        << Centred({1280, 900}) << QRect(707, 127, 573, 723);
    QTest::newRow("1024x768: below the lists") << Centred({1024, 768}) << QRect(116, 309, 908, 459);
    QTest::newRow("800x600: nowhere clear; the whole screen")
        << Centred({800, 600}) << QRect(0, 0, 800, 600);
    QTest::newRow("main window at the right: on its left")
        << Input(QRect(0, 0, 1920, 1080), QPoint(1300, 100)) << QRect(384, 100, 908, 723);
    QTest::newRow("a panel at the top: level with the main window, within the room")
        << Input(QRect(0, 32, 1920, 1048), QPoint(690, 0)) << QRect(1237, 32, 683, 723);
    QTest::newRow("the main window low: moved up to stay on screen")
        << Input(QRect(0, 0, 1920, 1080), QPoint(100, 900)) << QRect(647, 357, 908, 723);
}

void InspectorPlacementTest::opensBesideTheMainWindowOrClearOfItsLists() {
    QFETCH(PlacementInput, input);
    QFETCH(QRect, expected);
    const QRect placed = PlaceBeside(input);
    QCOMPARE(placed, expected);
    QVERIFY(input.room.contains(placed));
}

QTEST_GUILESS_MAIN(InspectorPlacementTest)
#include "InspectorPlacementTest.moc"
