#include "window/inspector/Placement.h"

#include <algorithm>
#include <optional>

namespace tavrel::inspector {

namespace {

qint64 Area(const QRect& rect) {
    return rect.isEmpty() ? 0 : qint64{rect.width()} * rect.height();
}

qint64 Covered(const QRect& frame, const std::vector<QRect>& parts) {
    qint64 covered = 0;
    for (const QRect& part : parts)
        covered += Area(frame.intersected(part));
    return covered;
}

// `at` moved as little as needed to lie wholly in `room` (which it fits in).
QRect Inside(QRect at, const QRect& room) {
    at.moveLeft(std::clamp(at.left(), room.left(), room.right() - at.width() + 1));
    at.moveTop(std::clamp(at.top(), room.top(), room.bottom() - at.height() + 1));
    return at;
}

// A frame of the wanted size cut to `region`, or none when that is below the least.
std::optional<QSize> FitIn(const QRect& region, const PlacementInput& input) {
    if (region.width() < input.least.width() || region.height() < input.least.height())
        return std::nullopt;
    return input.wanted.boundedTo(region.size());
}

// Beside the main window: the column right or left of it, the full height of the room.
std::optional<QRect> Beside(const PlacementInput& input) {
    const QRect& room = input.room;
    const QRect right(QPoint(input.main.right() + 1 + PlacementGap, room.top()),
                      room.bottomRight());
    if (const auto size = FitIn(right, input))
        return Inside(QRect(QPoint(right.left(), input.main.top()), *size), room);
    const QRect left(room.topLeft(), QPoint(input.main.left() - 1 - PlacementGap, room.bottom()));
    if (const auto size = FitIn(left, input))
        return Inside(QRect(QPoint(left.right() - size->width() + 1, input.main.top()), *size),
                      room);
    return std::nullopt;
}

// Clear of the lists: right of, below, left of or above all of them.
std::optional<QRect> ClearOfLists(const PlacementInput& input) {
    const QRect& room = input.room;
    QRect lists;
    for (const QRect& list : input.lists)
        lists |= list;
    lists &= room;
    if (lists.isEmpty())
        return std::nullopt;
    const int gap = PlacementGap;
    struct Side {
        QRect region;
        bool horizontal; // a column right or left of the lists, else a band below or above
        bool after;      // right of or below
    };
    const Side sides[] = {
        {QRect(QPoint(lists.right() + 1 + gap, room.top()), room.bottomRight()), true, true},
        {QRect(QPoint(room.left(), lists.bottom() + 1 + gap), room.bottomRight()), false, true},
        {QRect(room.topLeft(), QPoint(lists.left() - 1 - gap, room.bottom())), true, false},
        {QRect(room.topLeft(), QPoint(room.right(), lists.top() - 1 - gap)), false, false},
    };
    std::optional<QRect> best;
    for (const Side& side : sides) {
        const auto size = FitIn(side.region, input);
        if (!size)
            continue;
        // Against the lists, level with the main window.
        QPoint at = side.horizontal ? QPoint(0, input.main.top()) : QPoint(input.main.left(), 0);
        if (side.horizontal)
            at.setX(side.after ? side.region.left() : side.region.right() - size->width() + 1);
        else
            at.setY(side.after ? side.region.top() : side.region.bottom() - size->height() + 1);
        const QRect frame = Inside(QRect(at, *size), side.region);
        const auto better = [&](const QRect& a, const QRect& b) {
            const qint64 coverA = Area(a & input.main);
            const qint64 coverB = Area(b & input.main);
            return coverA != coverB ? coverA < coverB : Area(a) > Area(b);
        };
        if (!best || better(frame, *best))
            best = frame;
    }
    return best;
}

// Full size where it covers the least of the lists, then of the main window.
QRect LeastCovering(const PlacementInput& input) {
    const QRect& room = input.room;
    const QSize size = input.wanted.boundedTo(room.size());
    std::vector<int> xs = {room.left(), room.right() - size.width() + 1, input.main.left(),
                           input.main.right() + 1 + PlacementGap - size.width()};
    std::vector<int> ys = {room.top(), room.bottom() - size.height() + 1, input.main.top()};
    for (const QRect& list : input.lists) {
        xs.push_back(list.right() + 1 + PlacementGap);
        xs.push_back(list.left() - PlacementGap - size.width());
        ys.push_back(list.bottom() + 1 + PlacementGap);
        ys.push_back(list.top() - PlacementGap - size.height());
    }
    const std::vector<QRect> main = {input.main};
    std::optional<QRect> best;
    for (const int x : xs)
        for (const int y : ys) {
            const QRect frame = Inside(QRect(QPoint(x, y), size), room);
            if (!best) {
                best = frame;
                continue;
            }
            const qint64 lists = Covered(frame, input.lists);
            const qint64 bestLists = Covered(*best, input.lists);
            if (lists < bestLists ||
                (lists == bestLists && Covered(frame, main) < Covered(*best, main)))
                best = frame;
        }
    return *best;
}

} // namespace

QRect PlaceBeside(const PlacementInput& input) {
    if (const auto beside = Beside(input))
        return *beside;
    if (const auto clear = ClearOfLists(input))
        return *clear;
    return LeastCovering(input);
}

} // namespace tavrel::inspector
