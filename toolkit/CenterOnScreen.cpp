#include "toolkit/CenterOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tavrel {

WindowPosition CenteredPosition(int screenWidth, int screenHeight, int windowWidth,
                                int windowHeight) {
    // Integer division truncates toward zero: -163 / 2 is -81.
    return {(screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 2};
}

void CenterOnScreen(QWidget& window) {
    // A Wayland compositor places windows itself: a move there does nothing but warn.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QSize screenSize = screen->geometry().size();
    const QSize windowSize = window.frameGeometry().size();
    const auto pos = CenteredPosition(screenSize.width(), screenSize.height(), windowSize.width(),
                                      windowSize.height());
    window.move(pos.X, pos.Y);
}

} // namespace tavrel
