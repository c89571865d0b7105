#include "ui/chat/ChatWindowPlacement.h"

#include <algorithm>

namespace {

QPoint Centred(const QRect& area, QSize size) {
    return {area.left() + std::max(0, (area.width() - size.width()) / 2),
            area.top() + std::max(0, (area.height() - size.height()) / 2)};
}

// Each coordinate that would leave the window cut by the work area starts again at the
// area's edge.
QPoint Wrapped(QPoint place, const QRect& area, QSize size) {
    if (place.x() < area.left() || place.x() + size.width() > area.left() + area.width()) {
        place.setX(area.left());
    }
    if (place.y() < area.top() || place.y() + size.height() > area.top() + area.height()) {
        place.setY(area.top());
    }
    return place;
}

}  // namespace

QPoint PlaceBesideOwner(const QRect& workArea, const QRect& ownerFrame, QSize windowSize) {
    const int areaLeft = workArea.left();
    const int areaEnd = workArea.left() + workArea.width();
    const int right = ownerFrame.left() + ownerFrame.width();
    const int left = ownerFrame.left() - windowSize.width();
    const auto whole = [&](int x) { return x >= areaLeft && x + windowSize.width() <= areaEnd; };
    int x = right;
    if (!whole(right)) {
        const bool moreRoomRight = areaEnd - right >= ownerFrame.left() - areaLeft;
        x = whole(left) ? left : moreRoomRight ? areaEnd - windowSize.width() : areaLeft;
    }
    const int areaBottom = workArea.top() + workArea.height();
    const int y = std::min(ownerFrame.top(), areaBottom - windowSize.height());
    return {std::max(x, areaLeft), std::max(y, workArea.top())};
}

QPoint PlaceChatWindow(const QRect& workArea, QSize windowSize, const std::vector<QPoint>& open) {
    if (open.empty()) {
        return Centred(workArea, windowSize);
    }
    const QPoint step(kChatCascadeStep, kChatCascadeStep);
    QPoint place = Wrapped(open.back() + step, workArea, windowSize);
    // n open windows take at most n of the n + 1 places tried, unless the work area is too
    // small to step in at all.
    for (size_t tries = 0; tries < open.size(); ++tries) {
        if (std::find(open.begin(), open.end(), place) == open.end()) {
            break;
        }
        place = Wrapped(place + step, workArea, windowSize);
    }
    return place;
}
