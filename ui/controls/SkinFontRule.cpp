#include "ui/controls/SkinFontRule.h"

namespace {

constexpr double kSkinPoints = 9.0;

}  // namespace

QString SkinFontRule(const QFont& applicationFont) {
    const double points = applicationFont.pointSizeF();
    // An 11 pt application font yields "font-size: 11pt"; a 9 pt or smaller font yields an empty
    // string.
    if (points <= kSkinPoints) {
        return QString();
    }
    return QStringLiteral("\nQWidget { font-size: %1pt; }\n").arg(points);
}
