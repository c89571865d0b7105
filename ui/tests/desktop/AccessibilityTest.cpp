// The client as a member who cannot see the screen meets it: through the desktop's
// accessibility bus, as a screen reader reads it, on an X display with a window manager.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "devsite/DevSite.h"
#include "devsite/MemberSeeder.h"
#include "devsite/SiteDatabase.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempFolder.h"
#include "ui/tests/ClientProgramFolder.h"
#include "ui/tests/RunningClient.h"
#include "ui/tests/desktop/AccessibilityBus.h"
#include "ui/tests/desktop/AccessibleControl.h"
#include "ui/tests/desktop/InsertedTextListener.h"
#include "ui/tests/desktop/SiteWithClient.h"
#include "ui/tests/desktop/XDesktop.h"

namespace {

class AccessibilityTest : public testing::Test {
protected:
    void SetUp() override {
        if (!desktop_.Ready()) {
            GTEST_SKIP() << "Xvfb with openbox could not be started";
        }
        ASSERT_TRUE(bus_.Ready()) << "at-spi2-core's bus launcher could not be started";
    }

    RunningClient::Environment Environment() const {
        return {{"QT_QPA_PLATFORM", "xcb"},
                {"DISPLAY", desktop_.Display()},
                {"DBUS_SESSION_BUS_ADDRESS", bus_.Address()},
                {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
    }

    std::vector<AccessibleControl> Walk(const std::vector<std::string>& windows) const {
        std::string error;
        std::vector<AccessibleControl> controls =
            AccessibleControl::Walk(bus_.Address(), windows, &error);
        EXPECT_FALSE(controls.empty()) << error;
        return controls;
    }

    XDesktop desktop_{false};
    AccessibilityBus bus_;
};

// The reachable controls without a name, as "window: role".
std::vector<std::string> Nameless(const std::vector<AccessibleControl>& controls) {
    std::vector<std::string> nameless;
    for (const AccessibleControl& control : controls) {
        if (control.Reachable() && control.name.empty()) {
            nameless.push_back(control.window + ": " + control.role);
        }
    }
    return nameless;
}

// "window: name" of the control that has the keyboard in the window whose title holds
// `window` (each window keeps the control it last had).
std::string FocusedName(const std::vector<AccessibleControl>& controls,
                        const std::string& window = "") {
    const auto focused =
        std::find_if(controls.begin(), controls.end(), [&](const AccessibleControl& control) {
            return control.focused && control.window.find(window) != std::string::npos;
        });
    return focused != controls.end() ? focused->window + ": " + focused->name : "";
}

struct ExpectedControl {
    const char* window;  // a part of its window's title
    const char* role;
    const char* name;
};

// The expected controls that the walk did not find reachable by the keyboard.
std::vector<std::string> Missing(const std::vector<AccessibleControl>& controls,
                                 const std::vector<ExpectedControl>& expected) {
    std::vector<std::string> missing;
    for (const ExpectedControl& want : expected) {
        const bool found =
            std::any_of(controls.begin(), controls.end(), [&](const AccessibleControl& control) {
                return control.window.find(want.window) != std::string::npos &&
                       control.role == want.role && control.name == want.name && control.focusable;
            });
        if (!found) {
            missing.push_back(std::string(want.window) + " " + want.role + " " + want.name);
        }
    }
    return missing;
}

TEST_F(AccessibilityTest, EveryControlOfTheLoggedInClientAndItsChatWindowHasAName) {
    SiteWithClient site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    const RunningClient client(site.Folder(), {"?uid=10002"}, Environment());
    ASSERT_TRUE(SiteWithClient::LoggedIn());
    const std::vector<AccessibleControl> controls = Walk({"(10002)"});

    EXPECT_EQ(Nameless(controls), std::vector<std::string>{});
    const std::vector<ExpectedControl> expected = {
        {"(10002)", "push button", "资料"},
        {"(10002)", "push button", "举报"},
        {"(10002)", "push button", "插入表情符号"},
        {"(10002)", "push button", "消息记录"},
        {"(10002)", "push button", "加入黑名单"},
        {"(10002)", "label", "聊天记录"},
        {"(10002)", "text", "输入消息"},
        {"(10002)", "link", "李敏(女,43,新疆,伊犁)"},
        {"Veloria网桌面", "tree", "在线会员"},
        {"Veloria网桌面", "page tab list", "在线"},
    };
    EXPECT_EQ(Missing(controls, expected), std::vector<std::string>{});
    // The counters say what they count.
    for (const char* counted : {"未读邮件 ", "购物车 ", "新访客 "}) {
        EXPECT_TRUE(std::any_of(controls.begin(), controls.end(), [&](const AccessibleControl& c) {
            return c.role == "label" && c.name.starts_with(counted);
        })) << counted;
    }
    EXPECT_TRUE(client.End());
}

TEST_F(AccessibilityTest, TheLoginPanelNamesItsFieldsByTheirLabelsAndItsLinksCanBeReached) {
    const TempFolder folder;
    ASSERT_TRUE(LayOutFirstStart(folder.Path()));
    const RunningClient client(folder.Path(), {}, Environment());
    const std::vector<AccessibleControl> controls = Walk({"Veloria网桌面"});

    EXPECT_EQ(Nameless(controls), std::vector<std::string>{});
    const std::vector<ExpectedControl> expected = {
        {"Veloria网桌面", "text", "注册邮箱/认证过的手机号码:"},
        {"Veloria网桌面", "password text", "密码:"},
        {"Veloria网桌面", "link", "免费注册"},
        {"Veloria网桌面", "link", "忘记密码"},
        {"Veloria网桌面", "link", "意见反馈"},
        {"Veloria网桌面", "link", "登录设置"},
    };
    EXPECT_EQ(Missing(controls, expected), std::vector<std::string>{});
    EXPECT_TRUE(client.End());
}

// New mail in an open chat window reaches the screen reader as new text of the
// conversation, while the focus stays in the input.
TEST_F(AccessibilityTest, MailArrivingInAChatWindowIsAnnouncedAsNewTextOfTheConversation) {
    SiteWithClient site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    const RunningClient client(site.Folder(), {"?uid=10002"}, Environment());
    ASSERT_TRUE(SiteWithClient::LoggedIn());
    const std::string focusedBefore = FocusedName(Walk({"(10002)"}));
    const InsertedTextListener listener(bus_.Address());
    ASSERT_TRUE(listener.Ready());

    ASSERT_TRUE(site.Site().AddMail(10002, DemoAccount::kUid, "今晚有空吗"));
    EXPECT_TRUE(PollUntil(
        [&] {
            const auto inserted = listener.Inserted();
            return std::any_of(inserted.begin(), inserted.end(), [](const auto& insertion) {
                return insertion.name == "聊天记录" &&
                       insertion.text.find("今晚有空吗") != std::string::npos;
            });
        },
        std::chrono::milliseconds(15000)));
    EXPECT_EQ(FocusedName(Walk({"(10002)"})), focusedBefore);
    EXPECT_TRUE(client.End());
}

// The keyboard alone, as xdotool presses keys on the X display (no pointer event at all):
// log in from the login panel, Tab to the online list, Enter on its first member opens the chat,
// type and send, Ctrl+H opens the history, Escape closes it and then the chat window.
TEST_F(AccessibilityTest, TheKeyboardAloneLogsInChatsAndOpensTheHistory) {
    SiteWithClient site;
    std::string error;
    ASSERT_TRUE(site.Start(&error)) << error;
    site.Set("StartAutoConnect", 0);
    // The demo's offline mail waits in the message box instead of coming up in windows
    // that would take the keyboard from the main window.
    site.Set("RecvShow", 0);
    const RunningClient client(site.Folder(), {}, Environment());
    ASSERT_TRUE(PollUntil([&] { return !desktop_.MainWindow(client.Pid()).empty(); },
                          std::chrono::milliseconds(15000)));
    desktop_.Tool({"xdotool", "windowactivate", "--sync", desktop_.MainWindow(client.Pid())});
    const auto key = [&](const char* keys) { desktop_.Tool({"xdotool", "key", keys}); };
    const auto focused = [&](const std::string& window) {
        return FocusedName(Walk({"Veloria网桌面"}), window);
    };
    const auto shown = [&](const std::string& name) {
        return !desktop_.Tool({"xdotool", "search", "--onlyvisible", "--name", name}).empty();
    };
    // The saved account and password are in the fields: Enter logs in.
    ASSERT_TRUE(PollUntil([&] { return !focused("Veloria网桌面").empty(); },
                          std::chrono::milliseconds(15000)));
    key("Return");
    ASSERT_TRUE(SiteWithClient::LoggedIn());

    bool onList = false;
    for (int presses = 0; presses < 20 && !onList; ++presses) {
        key("Tab");
        onList = focused("Veloria网桌面").ends_with(": 在线会员");
    }
    ASSERT_TRUE(onList) << focused("Veloria网桌面");
    // The first member of the list (a woman: the demo member is a man, and the site refuses
    // mail between two men).
    key("Home");
    key("Return");
    // The member's chat window comes up with the keyboard in its input.
    std::string title;
    ASSERT_TRUE(PollUntil(
        [&] {
            title = desktop_.Tool({"xdotool", "getactivewindow", "getwindowname"});
            return title.find("(1000") != std::string::npos;
        },
        std::chrono::milliseconds(15000)));
    title = title.substr(0, title.find('\n'));
    const int peer = std::stoi(title.substr(title.rfind('(') + 1));
    ASSERT_TRUE(PollUntil([&] { return focused(title) == title + ": 输入消息"; },
                          std::chrono::milliseconds(15000)));

    desktop_.Tool({"xdotool", "type", "--delay", "20", "hello from the keys"});
    key("Return");

    EXPECT_TRUE(PollUntil(
        [&] {
            for (const Note& note : site.Site().Database().FetchUnread(peer)) {
                if (note.fromUid == DemoAccount::kUid &&
                    note.content.find("hello from the keys") != std::string::npos) {
                    return true;
                }
            }
            return false;
        },
        std::chrono::milliseconds(15000)));

    key("ctrl+h");
    EXPECT_TRUE(PollUntil([&] { return shown("的消息记录"); }, std::chrono::milliseconds(15000)));
    // The history viewer names its controls too.
    const std::vector<AccessibleControl> withHistory = Walk({"的消息记录"});
    EXPECT_EQ(Nameless(withHistory), std::vector<std::string>{});
    EXPECT_EQ(Missing(withHistory, {{"的消息记录", "label", "消息记录"},
                                    {"的消息记录", "text", "在消息记录中查找"},
                                    {"的消息记录", "text", "页码"}}),
              std::vector<std::string>{});
    key("Escape");
    EXPECT_TRUE(PollUntil([&] { return !shown("的消息记录"); }, std::chrono::milliseconds(15000)));
    key("Escape");
    EXPECT_TRUE(PollUntil(
        [&] {
            return !shown("^" +
                          QRegularExpression::escape(QString::fromStdString(title)).toStdString() +
                          "$");
        },
        std::chrono::milliseconds(15000)));
    EXPECT_TRUE(client.End());
}

}  // namespace
