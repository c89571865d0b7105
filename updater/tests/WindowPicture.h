#pragma once
// Pictures of the updater's windows for a person to look at, under the build tree.
#include <QWidget>
#include <filesystem>

#include <gtest/gtest.h>

inline void SaveScreenshot(QWidget& window, const char* name) {
    const QString folder = QStringLiteral(LUMORA_BINARY_DIR "/screenshots");
    std::filesystem::create_directories(folder.toStdString());
    EXPECT_TRUE(window.grab().save(folder + "/" + name));
}
