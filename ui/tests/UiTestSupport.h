#pragma once
// What the window tests share: the offscreen application, screenshots under the build
// tree, a fake session and a fake boss-key service, and a fixture with a settings record
// of its own in a temporary program folder.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controllers/ContactList.h"
#include "controllers/LoginFlow.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/UnreadQueue.h"
#include "controllers/tests/FakeLoginSession.h"
#include "platform/GlobalHotKey.h"
#include "settings/AppSettings.h"
#include "tests/support/TempFolder.h"
#include "ui/app/UiContext.h"
#include "ui/tests/QtWait.h"
#include "web/CAvatarManage.h"
#include "web/CBlockUsersManage.h"

class QTextBrowser;
class QWidget;

// Saves a PNG of the widget as screenshots/<name>.png in the build tree.
void SaveScreenshot(QWidget& widget, const std::string& name);
// The text of a setup.ini key as the file holds it ("" when missing).
std::string IniValue(const std::string& file, const std::string& section, const std::string& key);

class FakeHotKey : public IGlobalHotKey {
public:
    bool Available() const override { return available; }
    int Register(int id, unsigned modifiers, unsigned virtualKey) override;
    void Unregister(int id) override { registered.erase(id); }

    bool available = true;
    int failWith = 0;
    std::map<int, std::pair<unsigned, unsigned>> registered;  // id → modifiers, key
};

// The shared state a login changes, of the test's own, and its login flow (no pipeline).
struct TestSharedState {
    TestSharedState();
    ~TestSharedState();

    ContactList contacts;
    UnreadQueue queue;
    CAvatarManage avatars{CAvatarManage::Options{
        std::chrono::hours(1), [](const std::string&) { return std::optional<std::string>(); }}};
    CBlockUsersManage blockList;
    PendingOpenChat pendingOpenChat;
    LoginFlow flow;
};

// The session's exit over a test's own login flow and settings, in the order of
// ClientSession::ReleaseOnExit: the IM session ends, the windows close, the settings are
// saved with the clean-exit mark.
std::function<void(const std::function<void()>&)> ExitOver(LoginFlow& flow, AppSettings& settings,
                                                           int loginThreadWaitMs);

// A settings record in a temporary program folder, a fake clock and the fakes above; the
// login flow drives the fake session.
class WindowTestBed {
public:
    WindowTestBed();
    ~WindowTestBed();

    UiContext Context();
    std::string SetupIni() const { return settings.programFolder + "setup.ini"; }

    AppSettings settings;
    TestSharedState shared;
    FakeLoginSession session;
    FakeHotKey hotKey;
    uint64_t now = 5'000'000;
    bool trayAvailable = true;
    QPoint cursor{-100, -100};
    bool ended = false;
    int beeps = 0;
    // Answers each modal dialog; by default every dialog is cancelled.
    std::function<int(QDialog&)> answer;
    // The object names (resource numbers) of the dialogs that were run, and the texts of
    // the message boxes.
    QStringList dialogsRun;
    QStringList messages;

private:
    TempFolder folder_;
};

// Clicks the view just inside the first place where text stands.
void ClickText(QTextBrowser& view, const QString& text);
