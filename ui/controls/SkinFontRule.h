#pragma once
// The skin sets every window's text to 9 pt. A member who chose larger text for the
// desktop (a larger application font) gets it in the client too: this rule, appended to
// the skin, raises the size to the application font's; the layouts grow with it through
// the text scale (widgets/DialogUnits.h). Empty when the application font is not larger.
#include <QFont>
#include <QString>

QString SkinFontRule(const QFont& applicationFont);
