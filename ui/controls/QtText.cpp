/*
 * Converts between ANSI std::string and QString through UTF-8.
 */
#include "ui/controls/QtText.h"

#include "common/TextConv.h"

QString ToQt(std::string_view ansi) {
    const std::string utf8 = AnsiToUtf8(ansi);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQt(const QString& text) {
    return Utf8ToAnsi(text.toUtf8().toStdString());
}
