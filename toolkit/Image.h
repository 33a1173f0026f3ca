#pragma once

#include "toolkit/JpegPicture.h"

#include <QString>
#include <QWidget>

namespace tavrel {

// Draws its picture unscaled from the top-left corner, clipped to its area. A decoding
// error found while drawing is shown once in the error box, posted after the paint.
class Image final : public QWidget {
    Q_OBJECT
public:
    explicit Image(QWidget* parent = nullptr);

    // Takes a copy of the picture.
    void SetPicture(const JpegPicture& picture);
    const JpegPicture& Picture() const { return picture_; }

    // The image takes the size of its picture.
    void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    JpegPicture picture_;
    bool autoSize_ = false;
};

} // namespace tavrel
