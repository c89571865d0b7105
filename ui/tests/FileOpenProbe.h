#pragma once
// A file that tells whether anything opened it (inotify), and a member's text that points
// at it as a picture: shown as markup, that text makes Qt read the file.
#include <QString>
#include <filesystem>

#include "tests/support/TempFolder.h"

class FileOpenProbe {
public:
    FileOpenProbe();
    ~FileOpenProbe();
    FileOpenProbe(const FileOpenProbe&) = delete;
    FileOpenProbe& operator=(const FileOpenProbe&) = delete;

    // "<img src=\"…probe.png\"><b>bold</b>" with `rest` after it.
    QString MarkupText(const QString& rest = {}) const;
    // Whether the file was opened since the probe was made (reads the events so far).
    bool Opened();

private:
    TempFolder folder_;
    std::filesystem::path file_;
    int watch_ = -1;
    bool opened_ = false;
};
