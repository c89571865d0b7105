/*
 * Converts dialog-template units to pixels: x units become x·6, y units become y·12, each
 * multiplied by a process-wide text scale that never drops below 1, rounded, then divided by 4 or
 * 8 with integer truncation.
 */
#include "widgets/DialogUnits.h"

#include <QFont>
#include <QFontInfo>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Read by every window as it lays itself out; written once before the first.
std::atomic<double> textScale{1.0};

int DluX(int x) {
    // Example: x = 10 at scale 1.25 gives lround(75) = 75, then 75 / 4 = 18.
    return TextScaled(x * kDluBaseX) / 4;
}
int DluY(int y) {
    return TextScaled(y * kDluBaseY) / 8;
}

}  // namespace

QRect DluRect(int x, int y, int width, int height) {
    return QRect(DluX(x), DluY(y), DluX(width), DluY(height));
}

QSize DluSize(int width, int height) {
    return QSize(DluX(width), DluY(height));
}

double TextScaleFor(const QFont& font) {
    return std::max(1.0, QFontInfo(font).pixelSize() / static_cast<double>(kDluBaseY));
}

void SetTextScale(double scale) {
    textScale = std::max(1.0, scale);
}

double TextScale() {
    return textScale;
}

int TextScaled(int pixels) {
    return static_cast<int>(std::lround(pixels * TextScale()));
}
