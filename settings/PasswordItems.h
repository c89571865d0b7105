#pragma once
// The account password and the proxy password as items of the desktop's keyring, labelled
// and described so that a member finds them in the desktop's password manager, and the marks
// that "setup.ini" keeps for a password the keyring holds. Texts come in the program's
// 8-bit code page and go to the keyring as UTF-8.
#include <memory>
#include <string>
#include <string_view>

#include "platform/Keyring.h"
#include "settings/AppSettings.h"

// [user] PasswordInKeyring=1, [setup] ProxyPasswordInKeyring=1: the password is in the
// keyring, and the password key beside the mark is empty.
inline constexpr std::string_view kAccountPasswordMark = "PasswordInKeyring";
inline constexpr std::string_view kProxyPasswordMark = "ProxyPasswordInKeyring";

struct PasswordItem {
    std::string label;
    KeyringAttributes attributes;
};

// "Veloria网桌面 密码 (<account>)", kind "account", the account as user, the site as server.
PasswordItem AccountPasswordItem(const std::string& userName);
// "Veloria网桌面 代理密码 (<user>@<server>:<port>)", kind "proxy".
PasswordItem ProxyPasswordItem(const AppSettings& settings);
// Every item of one kind, for their removal: the client keeps one of each.
KeyringAttributes AccountPasswordKind();
KeyringAttributes ProxyPasswordKind();

// A keyring client for these items.
std::unique_ptr<Keyring> MakePasswordKeyring();
