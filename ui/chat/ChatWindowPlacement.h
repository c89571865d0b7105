#pragma once
// Where a new chat window opens: the first one in the middle of the work area, each
// further one 24 pixels right of and below the last one still open, back at the work
// area's left or top edge where it would not fit whole, and never exactly on top of an
// open one (two windows opened together are both seen).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

inline constexpr int kChatCascadeStep = 24;

// workArea: the screen's work area (without panels); windowSize: the new window's frame
// size; open: the frame positions of the open chat windows, oldest first.
QPoint PlaceChatWindow(const QRect& workArea, QSize windowSize, const std::vector<QPoint>& open);
