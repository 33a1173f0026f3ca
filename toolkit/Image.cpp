#include "toolkit/Image.h"

#include "toolkit/ErrorBox.h"
#include "toolkit/JpegDecoder.h"

#include <QMetaObject>
#include <QPainter>

namespace tavrel {

Image::Image(QWidget* parent) : QWidget(parent) {
    // Where there is no picture the parent's background shows.
    setAutoFillBackground(false);
}

void Image::SetPicture(const JpegPicture& picture) {
    picture_ = picture;
    if (autoSize_)
        resize(picture_.Width(), picture_.Height());
    update();
}

void Image::paintEvent(QPaintEvent* /*event*/) {
    if (picture_.Empty())
        return;
    const QImage& pixels = picture_.Pixels();
    if (!pixels.isNull()) {
        QPainter painter(this);
        painter.drawImage(0, 0, pixels);
    }
    if (const int code = picture_.TakeDecodeError(); code != 0) {
        // A modal box must not open inside a paint: show it once the paint is over.
        const QString message = QString::fromStdString(EJpegError(code).what());
        QMetaObject::invokeMethod(
            this, [message] { ShowErrorBox(message); }, Qt::QueuedConnection);
    }
}

} // namespace tavrel
