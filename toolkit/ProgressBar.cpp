#include "toolkit/ProgressBar.h"

#include <algorithm>

namespace tavrel {

namespace {
// A paint of the styled bar costs as much as copying a few dozen records; more than 50
// a second would only slow the copy down without the eye seeing a difference.
constexpr qint64 PaintIntervalMs = 20;
} // namespace

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void ProgressBar::SetPosition(int position) {
    position_ = position;
    const int shown = std::clamp(position, minimum(), maximum());
    if (shown == value())
        return;
    // QProgressBar repaints on its own every few steps; the pace is set here instead.
    setUpdatesEnabled(false);
    setValue(shown);
    setUpdatesEnabled(true); // leaves a paint pending for the event loop
    if (isVisible() && (!sincePaint_.isValid() || sincePaint_.elapsed() >= PaintIntervalMs)) {
        repaint();
        sincePaint_.start();
    }
}

} // namespace tavrel
