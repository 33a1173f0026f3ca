#pragma once

#include <QMargins>

class QWidget;

namespace tavrel {

struct WindowPosition {
    int X = 0;
    int Y = 0;
};

// (screen - window) / 2 on each axis, truncating toward zero, never clamped.
WindowPosition CenteredPosition(int screenWidth, int screenHeight, int windowWidth,
                                int windowHeight);

// The window manager's frame around the window as far as it is known: empty before the
// window is framed, and always with no window manager (the frame is then the window).
QMargins KnownFrame(const QWidget& window);

// Moves the window's outer frame to the centre of the primary screen, keeping its size.
// Until the window is shown and its frame known, the frame is taken to be as wide as that
// of a window already framed; the window is centred again, once, by its real frame as soon
// as the window manager has given it.
void CenterOnScreen(QWidget& window);

} // namespace tavrel
