/*
 * Loads the emoticon list, keeping a line only when Qt's image reader decodes its picture.
 */
#include "ui/chat/LoadEmoticons.h"

#include <QImageReader>

#include "chat/EmoticonList.h"
#include "ui/controls/QtText.h"

void LoadEmoticons(const std::string& listFile, const std::string& folder) {
    EmoticonList::Instance().Load(listFile, folder, [](const std::string& path) {
        return !QImageReader(ToQt(path)).read().isNull();
    });
}
