/*
 * Grabs keys on the X root window for registered hot keys and matches key-press events against
 * those grabs. Register turns a design key code into an X key symbol, then into the display's
 * keycode, and grabs it once per lock-key variant. grabs_ records each completed registration.
 * Ungrab releases all four variants and serves Register, Unregister and the destructor.
 * HandleEvent compares incoming presses with grabs_ and reports the id through onPressed_.
 */
#include "platform/GlobalHotKey.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace {

// A grab matches the exact modifier state, so the key is grabbed again with every
// combination of the lock keys that should not matter (Caps Lock, Num Lock).
constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// On a press only Shift, Control and Alt are compared, so lock keys and other modifiers are masked
// away.
constexpr uint16_t kRelevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

xcb_connection_t* Conn(void* connection) {
    return static_cast<xcb_connection_t*>(connection);
}

// The X key symbol of a design key code; 0 for codes that are not taken as hot keys.
xcb_keysym_t KeySymOf(unsigned vk) {
    if (vk >= 'A' && vk <= 'Z') {
        // Letters become lowercase key symbols, e.g. 'C' (67) gives 'c', while digits keep their
        // ASCII code as the symbol.
        return 'a' + (vk - 'A');
    }
    if (vk >= '0' && vk <= '9') {
        return vk;
    }
    // F1 (112) through F12 (123) map to consecutive function-key symbols, so 115 (F4) gives XK_F1
    // plus 3.
    if (vk >= 112 && vk <= 123) {
        return 0xffbe + (vk - 112);  // XK_F1 …
    }
    return 0;
}

uint16_t XModifiers(unsigned modifiers) {
    uint16_t mask = 0;
    if (modifiers & kHotKeyModShift) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & kHotKeyModControl) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & kHotKeyModAlt) {
        mask |= XCB_MOD_MASK_1;
    }
    return mask;
}

uint8_t KeycodeOf(xcb_connection_t* c, xcb_keysym_t sym) {
    // The symbol table is fetched for each call and freed before returning, so it reflects the
    // current keyboard mapping.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols) {
        return 0;
    }
    uint8_t keycode = 0;
    if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym)) {
        // Takes the first keycode the list offers; the list itself is freed here.
        keycode = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    return keycode;
}

}  // namespace

GlobalHotKey::GlobalHotKey(void* connection, uint32_t root, std::function<void(int)> onPressed)
    : connection_(connection), root_(root), onPressed_(std::move(onPressed)) {}

GlobalHotKey::~GlobalHotKey() {
    for (const Grab& grab : grabs_) {
        Ungrab(grab);
    }
    // Sends the queued ungrab requests before the object goes away.
    if (connection_) {
        xcb_flush(Conn(connection_));
    }
}

int GlobalHotKey::Register(int id, unsigned modifiers, unsigned virtualKey) {
    // A missing or broken connection reports the key as not supported rather than issuing
    // requests.
    if (!connection_ || xcb_connection_has_error(Conn(connection_))) {
        return kHotKeyNotSupported;
    }
    // Registering an id again first drops its earlier grab.
    Unregister(id);
    const xcb_keysym_t sym = KeySymOf(virtualKey);
    const uint8_t keycode = sym ? KeycodeOf(Conn(connection_), sym) : 0;
    if (keycode == 0) {
        return kHotKeyBadKey;
    }
    const Grab grab{id, XModifiers(modifiers), keycode};
    for (uint16_t lock : kLockVariants) {
        xcb_void_cookie_t cookie =
            xcb_grab_key_checked(Conn(connection_), 1, root_, grab.modifiers | lock, keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // xcb_request_check waits for the server's answer, so a failing variant is known before
        // the next one is sent.
        if (xcb_generic_error_t* error = xcb_request_check(Conn(connection_), cookie)) {
            const bool taken = error->error_code == XCB_ACCESS;
            const int code = error->error_code;
            std::free(error);
            // Releases the variants grabbed before the failing one, so no partial registration
            // remains.
            Ungrab(grab);
            // XCB_ACCESS means another client holds the combination; any other X error code is
            // returned as it is.
            return taken ? kHotKeyAlreadyTaken : code;
        }
    }
    grabs_.push_back(grab);
    return 0;
}

void GlobalHotKey::Unregister(int id) {
    auto it =
        std::find_if(grabs_.begin(), grabs_.end(), [id](const Grab& g) { return g.id == id; });
    if (it == grabs_.end()) {
        return;
    }
    Ungrab(*it);
    grabs_.erase(it);
    // A round trip, so the key is free for others once this returns.
    std::free(xcb_get_input_focus_reply(Conn(connection_), xcb_get_input_focus(Conn(connection_)),
                                        nullptr));
}

void GlobalHotKey::Ungrab(const Grab& grab) {
    for (uint16_t lock : kLockVariants) {
        xcb_ungrab_key(Conn(connection_), grab.keycode, root_, grab.modifiers | lock);
    }
}

bool GlobalHotKey::HandleEvent(const void* event) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The top bit of response_type marks an event sent by another client, and masking it lets such
    // presses match too.
    if ((generic->response_type & 0x7f) != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = static_cast<const xcb_key_press_event_t*>(event);
    // Example: Control with Caps Lock on gives state CONTROL|LOCK, which is masked to CONTROL and
    // matches a grab registered with Control.
    const uint16_t state = press->state & kRelevantModifiers;
    for (const Grab& grab : grabs_) {
        if (grab.keycode == press->detail && grab.modifiers == state) {
            if (onPressed_) {
                onPressed_(grab.id);
            }
            // The first matching grab ends the search, and the press counts as handled even
            // without a callback.
            return true;
        }
    }
    return false;
}
