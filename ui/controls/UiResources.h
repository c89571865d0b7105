#pragma once
// The pictures compiled into the program, by resource number.
#include <QIcon>
#include <QPixmap>
#include <QString>

// ":/res/<id>.<ext>" — 225, 226 and 257 are PNG, 247 is a GIF.
QString ResourceFile(int id);
QPixmap ResourcePixmap(int id);
QIcon ResourceIcon(int id);
// The picture of a tool button, by its picture number of the skin (7, 10, 13, 14).
QIcon ToolButtonIcon(int picture);
