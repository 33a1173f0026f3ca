#pragma once

class QWidget;

namespace tavrel {

struct WindowPosition {
    int X = 0;
    int Y = 0;
};

// (screen - window) / 2 on each axis, truncating toward zero, never clamped.
WindowPosition CenteredPosition(int screenWidth, int screenHeight, int windowWidth,
                                int windowHeight);

// Moves the window's frame to the centre of the primary screen, keeping its size.
void CenterOnScreen(QWidget& window);

} // namespace tavrel
