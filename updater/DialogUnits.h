#pragma once
// Dialog units of the updater's windows (宋体 9 pt: base units 6 × 12 pixels, so one unit
// is 1.5 pixels either way) and the windows' common look.
#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>

inline int Dlu(int units) {
    return units * 3 / 2;
}
inline QRect DluRect(int x, int y, int width, int height) {
    return QRect(Dlu(x), Dlu(y), Dlu(width), Dlu(height));
}

inline QFont DialogFont() {
    QFont font;
    font.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(9);
    return font;
}

// The program icon (resource 128): the client's own picture.
QIcon ProgramIcon();

inline const QString kUpdaterTitle = QStringLiteral("Veloria网桌面更新程序");
