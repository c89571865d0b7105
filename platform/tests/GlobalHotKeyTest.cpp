// The boss-key grab on a real X server (Xvfb on a free display number) when one can be
// started; without X every registration fails with the "not supported" code.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "platform/GlobalHotKey.h"
#include "tests/support/VirtualDisplay.h"

namespace {

// The test's own X server and a connection to it.
class XConnection {
public:
    XConnection() {
        if (display_.Name().empty()) {
            return;
        }
        connection_ = Connect();
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
    }
    ~XConnection() {
        if (connection_) {
            xcb_disconnect(connection_);
        }
    }
    xcb_connection_t* Connection() const { return connection_; }
    xcb_connection_t* Connect() const { return xcb_connect(display_.Name().c_str(), nullptr); }
    static uint32_t Root(xcb_connection_t* c) {
        return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }

private:
    VirtualDisplay display_;
    xcb_connection_t* connection_ = nullptr;
};

TEST(GlobalHotKeyTest, WithoutXEveryRegistrationFails) {
    GlobalHotKey hotKey(nullptr, 0, nullptr);
    EXPECT_EQ(hotKey.Register(1, kHotKeyModControl, 'K'), kHotKeyNotSupported);
    hotKey.Unregister(1);  // nothing registered: no effect
}

TEST(GlobalHotKeyTest, GrabsReportsPressesAndRefusesAKeyTakenElsewhere) {
    XConnection x;
    if (!x.Connection()) {
        GTEST_SKIP() << "no X server could be started";
    }
    std::vector<int> pressed;
    GlobalHotKey hotKey(x.Connection(), XConnection::Root(x.Connection()),
                        [&pressed](int id) { pressed.push_back(id); });
    EXPECT_EQ(hotKey.Register(112233, kHotKeyModControl | kHotKeyModAlt, 'K'), 0);
    EXPECT_EQ(hotKey.Register(7, 0, 200), kHotKeyBadKey);  // not a key the boss key takes

    // Another program (connection) cannot take the same key.
    xcb_connection_t* other = x.Connect();
    {
        GlobalHotKey second(other, XConnection::Root(other), nullptr);
        EXPECT_EQ(second.Register(1, kHotKeyModControl | kHotKeyModAlt, 'K'), kHotKeyAlreadyTaken);
        EXPECT_EQ(second.Register(2, kHotKeyModShift, 116), 0);  // F5 with Shift is free
    }

    // A press with the registered modifiers (Num Lock on as well) is reported and
    // consumed; other modifiers or other events are not.
    xcb_key_press_event_t press = {};
    press.response_type = XCB_KEY_PRESS;
    press.state = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2;
    // The keycode the grab found for K: try every code until one matches.
    bool matched = false;
    for (int code = 8; code < 256 && !matched; ++code) {
        press.detail = static_cast<xcb_keycode_t>(code);
        matched = hotKey.HandleEvent(&press);
    }
    ASSERT_TRUE(matched);
    EXPECT_EQ(pressed, std::vector<int>{112233});
    press.state = XCB_MOD_MASK_CONTROL;
    EXPECT_FALSE(hotKey.HandleEvent(&press));
    press.response_type = XCB_KEY_RELEASE;
    press.state = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    EXPECT_FALSE(hotKey.HandleEvent(&press));

    // Once unregistered the key is free for others.
    hotKey.Unregister(112233);
    GlobalHotKey third(other, XConnection::Root(other), nullptr);
    EXPECT_EQ(third.Register(1, kHotKeyModControl | kHotKeyModAlt, 'K'), 0);
    xcb_disconnect(other);
}

}  // namespace
