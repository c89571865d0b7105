#pragma once
// What the contact-panel tests share: one application for the program (made as the
// client makes it: the news feed's plugin sets up what its web engine needs) and
// screenshots under the build tree.
#include <QApplication>
#include <QDir>
#include <QWidget>
#include <memory>
#include <string>

inline void SaveScreenshot(QWidget& window, const std::string& name) {
    const QString folder = QStringLiteral(LUMORA_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    window.grab().save(folder + "/" + QString::fromStdString(name) + ".png");
}

// Every test file of the program includes this; the first one registers the application.
class ContactQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Tests draw offscreen; the web engine's sandbox cannot start as root (CI).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[17] = "contact_ui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kContactQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new ContactQtEnvironment);
