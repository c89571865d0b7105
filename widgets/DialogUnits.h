#pragma once
// Dialog units of the windows' templates, converted with the base units of 宋体 9 pt
// (6 × 12 pixels at 96 dpi): x · 6 / 4, y · 12 / 8. The fixed values keep every window the
// same size whichever font stands in for 宋体 on the machine.
#include <QRect>
#include <QSize>

inline constexpr int kDluBaseX = 6;
inline constexpr int kDluBaseY = 12;

QRect DluRect(int x, int y, int width, int height);
QSize DluSize(int width, int height);
