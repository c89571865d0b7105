#pragma once
// The one crossing between the program's 8-bit text and Qt's strings.
#include <QString>
#include <string>
#include <string_view>

QString ToQt(std::string_view ansi);
std::string FromQt(const QString& text);
