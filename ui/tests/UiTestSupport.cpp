/*
 * Sets up one offscreen QApplication for the whole test program, styled with the program's skin,
 * and gives the window tests helpers for screenshots, setup.ini values and clicking text.
 * WindowTestBed loads a settings record from its own temporary folder, and Context() points every
 * UiContext hook at the bed's fields, so a test steers the clock, tray, cursor and modal answers
 * and reads back the dialogs run, messages, beeps and the end.
 */
#include "ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QWidget>
#include <fstream>
#include <memory>

#include "settings/SettingsFile.h"
#include "tests/support/TempFolder.h"
#include "ui/tests/FakeContactPanel.h"

namespace {

// One offscreen application for the whole test program.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Named mutexes live in the runtime folder; a folder of its own keeps test
        // programs that run side by side from seeing each other's login state.
        runtime_ = std::make_unique<TempFolder>();
        setenv("XDG_RUNTIME_DIR", runtime_->Path().c_str(), 1);
        // Kept static because QApplication keeps referring to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        // Closing the last window of one test must not end the application the later tests share.
        app_->setQuitOnLastWindowClosed(false);
        // The program's skin, so the screenshots show the windows as members see them.
        QFile skin(QStringLiteral(LUMORA_SOURCE_DIR "/dist/face/lumora_talk.urf"));
        // Without the skin file the tests still run, just unstyled.
        if (skin.open(QIODevice::ReadOnly)) {
            app_->setStyleSheet(QString::fromUtf8(skin.readAll()));
        }
    }
    void TearDown() override {
        // The application goes before the runtime folder it was given.
        delete app_;
        app_ = nullptr;
        runtime_.reset();
    }

private:
    QApplication* app_ = nullptr;
    std::unique_ptr<TempFolder> runtime_;
};

const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void SaveScreenshot(QWidget& widget, const std::string& name) {
    const QString dir = QStringLiteral(LUMORA_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    widget.grab().save(dir + QStringLiteral("/") + QString::fromStdString(name) +
                       QStringLiteral(".png"));
}

std::string IniValue(const std::string& file, const std::string& section, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        // Lines saved with CRLF endings would otherwise carry a trailing \r into the value.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[') {
            current = line.substr(1, line.find(']') - 1);
        } else if (current == section && line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

int FakeHotKey::Register(int id, unsigned modifiers, unsigned virtualKey) {
    // A nonzero failWith makes every registration fail with that code and record nothing.
    if (failWith != 0) {
        return failWith;
    }
    // Registering an id again replaces its earlier modifiers and key.
    registered[id] = {modifiers, virtualKey};
    return 0;
}

namespace {

LoginFlowContext FlowOver(TestSharedState& shared) {
    LoginFlowContext context;
    context.contacts = &shared.contacts;
    context.queue = &shared.queue;
    context.avatars = &shared.avatars;
    context.blockList = &shared.blockList;
    context.pendingOpenChat = &shared.pendingOpenChat;
    return context;
}

}  // namespace

// flow is the last member, so the containers whose addresses FlowOver takes already exist.
TestSharedState::TestSharedState() : flow(FlowOver(*this)) {}

TestSharedState::~TestSharedState() {
    // The avatar cache is stopped before the members are destroyed.
    avatars.StopAvatarCache();
}

std::function<void(const std::function<void()>&)> ExitOver(LoginFlow& flow, AppSettings& settings,
                                                           int loginThreadWaitMs) {
    // Holds flow and settings by reference, so both must outlive the returned function.
    return [&flow, &settings, loginThreadWaitMs](const std::function<void()>& closeWindows) {
        flow.EndForExit(loginThreadWaitMs);
        closeWindows();
        // The true argument saves with the clean-exit mark; the saveSettings hook passes false.
        SaveSettings(settings, true);
    };
}

WindowTestBed::WindowTestBed() {
    // Loading from the temporary folder sets programFolder, which SetupIni() builds on.
    LoadSettings(settings, folder_.Path());
    shared.flow.SetSession(&session);
}

WindowTestBed::~WindowTestBed() = default;

UiContext WindowTestBed::Context() {
    UiContext context;
    context.settings = &settings;
    context.loginFlow = &shared.flow;
    context.hotKey = &hotKey;
    // Reads now at each call, so a test that moves now moves the dialogs' clock.
    context.tick = [this] { return now; };
    context.runModal = [this](QDialog& dialog) {
        dialogsRun << dialog.objectName();
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            messages << box->text();
        }
        // With no answer set, every modal dialog counts as cancelled.
        return answer ? answer(dialog) : int(QDialog::Rejected);
    };
    // Proxy tests pass at once unless a test replaces this hook.
    context.startProxyTest = [](const ProxySettings&, std::function<void(bool)> report) {
        report(true);
    };
    context.cursorPos = [this] { return cursor; };
    context.trayAvailable = [this] { return trayAvailable; };
    context.saveSettings = [](const AppSettings& s) { return SaveSettings(s, false); };
    context.releaseOnExit = ExitOver(shared.flow, settings, 0);
    context.ended = [this] { ended = true; };
    context.makeContactPanel = [this](QWidget* parent, IMainWnd* mainWnd) -> IContactPanel* {
        return new FakeContactPanel(parent, mainWnd, settings);
    };
    context.beep = [this] { ++beeps; };
    context.runTimers = false;
    return context;
}

void ClickText(QTextBrowser& view, const QString& text) {
    QTextCursor cursor = view.document()->find(text);
    // Moving one character past the match start puts the cursor inside the text, and the click
    // lands 2 px right of that character's left edge, at mid-height.
    cursor.setPosition(cursor.selectionStart() + 1);
    const QRect rect = view.cursorRect(cursor);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + 2, rect.center().y()));
}
