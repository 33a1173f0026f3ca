#include "toolkit/ProgressBar.h"

#include <algorithm>

namespace tavrel {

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
    setValue(shown);
    if (isVisible())
        repaint();
}

} // namespace tavrel
