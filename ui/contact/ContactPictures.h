#pragma once
// The contact panel's pictures compiled into the program: the default avatar 208 and
// the tab pictures 174, 264, 263 and 173 (all PNG).
#include <QString>

QString ContactPictureFile(int id);
