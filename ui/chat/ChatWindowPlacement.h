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

// Where a window that opens beside its owner goes (the history viewer beside a chat window
// or the search window): right of the owner's frame where it stays whole in the work area,
// else left of it, else at the area's edge on the side with more room; its top level with
// the owner's, moved up where it would run off the bottom, never above the area's top.
QPoint PlaceBesideOwner(const QRect& workArea, const QRect& ownerFrame, QSize windowSize);
