#pragma once

#include <QElapsedTimer>
#include <QProgressBar>

namespace tavrel {

// A 0..100 bar that takes any position unchanged and shows one above 100 as full. It
// paints at once when what it shows changes, at most 50 times a second, so it moves even
// while a long operation holds the event loop; a change in between is painted with the
// next one or when the event loop runs again.
class ProgressBar final : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);

    void SetPosition(int position);
    int Position() const { return position_; }

private:
    int position_ = 0;
    QElapsedTimer sincePaint_;
};

} // namespace tavrel
