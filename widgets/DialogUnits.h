#pragma once
// Dialog units of the windows' templates, converted with the base units of 宋体 9 pt
// (6 × 12 pixels at 96 dpi): x · 6 / 4, y · 12 / 8. The fixed values keep every window the
// same size whichever font stands in for 宋体 on the machine; only a member's larger text
// (a larger application font, or the desktop's text scaling through the font DPI) makes
// them grow, by the text scale, so that the windows' texts stay whole.
#include <QRect>
#include <QSize>

class QFont;

inline constexpr int kDluBaseX = 6;
inline constexpr int kDluBaseY = 12;

QRect DluRect(int x, int y, int width, int height);
QSize DluSize(int width, int height);

// How much larger than 宋体 9 pt at 96 dpi (12 pixels) the font is; never below 1.
double TextScaleFor(const QFont& font);
// Set once at the start of a program, before its first window.
void SetTextScale(double scale);
double TextScale();
// Pixels of a fixed layout or font, grown by the text scale.
int TextScaled(int pixels);
