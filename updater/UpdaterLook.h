#pragma once
// The common look of the updater's windows: font, icon and title; their sizes are in
// dialog units.
#include <QFont>
#include <QIcon>
#include <QString>

#include "widgets/DialogUnits.h"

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
