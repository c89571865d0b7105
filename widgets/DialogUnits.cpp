#include "widgets/DialogUnits.h"

namespace {

int DluX(int x) {
    return x * kDluBaseX / 4;
}
int DluY(int y) {
    return y * kDluBaseY / 8;
}

}  // namespace

QRect DluRect(int x, int y, int width, int height) {
    return QRect(DluX(x), DluY(y), DluX(width), DluY(height));
}

QSize DluSize(int width, int height) {
    return QSize(DluX(width), DluY(height));
}
