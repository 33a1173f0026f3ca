#include "toolkit/CenterOnScreen.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tavrel {

namespace {

// The frame of another window that is already framed: the window manager draws the same
// one around a window it has not framed yet, so the first placement is already right.
QMargins FrameOfAnotherWindow(const QWidget& window) {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible()) {
            const QMargins frame = KnownFrame(*other);
            if (!frame.isNull())
                return frame;
        }
    }
    return {};
}

void MoveFrameTo(QWidget& window, const QMargins& frame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QSize screenSize = screen->geometry().size();
    const QSize outer = window.size().grownBy(frame);
    const auto pos =
        CenteredPosition(screenSize.width(), screenSize.height(), outer.width(), outer.height());
    // The client area's place inside that frame. Setting it, rather than moving the frame,
    // relies on no frame size Qt may have cached: the window manager keeps the client where
    // it is put and draws the frame around it.
    window.setGeometry(QRect(QPoint(pos.X + frame.left(), pos.Y + frame.top()), window.size()));
}

// Watches a window until the window manager has framed it, then centres it by that frame
// and goes. With no window manager a shown window has no frame to wait for: it is centred
// by its final size when first painted.
class FrameCentring final : public QObject {
public:
    static constexpr const char* Name = "tavrel-frame-centring";

    explicit FrameCentring(QWidget& window) : QObject(&window), window_(&window) {
        setObjectName(QLatin1String(Name));
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || !window_->isVisible())
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate: {
            const QMargins frame = KnownFrame(*window_);
            const bool painted = event->type() == QEvent::Paint;
            if (!frame.isNull() || painted) {
                MoveFrameTo(*window_, frame);
                window_->removeEventFilter(this);
                deleteLater();
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
};

} // namespace

WindowPosition CenteredPosition(int screenWidth, int screenHeight, int windowWidth,
                                int windowHeight) {
    // Integer division truncates toward zero: -163 / 2 is -81.
    return {(screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 2};
}

QMargins KnownFrame(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr && window.isVisible() ? handle->frameMargins() : QMargins();
}

void CenterOnScreen(QWidget& window) {
    QMargins frame = KnownFrame(window);
    const bool framed = !frame.isNull();
    if (!framed)
        frame = FrameOfAnotherWindow(window);
    MoveFrameTo(window, frame);
    if (!framed && window.findChild<QObject*>(QLatin1String(FrameCentring::Name),
                                              Qt::FindDirectChildrenOnly) == nullptr)
        new FrameCentring(window); // owned by the window
}

} // namespace tavrel
