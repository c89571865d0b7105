/*
 * Holds the one table of "setup.ini" rows that loading and saving both walk. Each row names a
 * section, a key, the AppSettings member it fills, the number used when the file lacks the key,
 * how text is stored, and whether it belongs to the account.
 */
#include "settings/SettingsKeys.h"

namespace {

using S = AppSettings;

}  // namespace

// Made on first use: code that runs while the program's statics are still being made (a
// test's child role, say) saves through it too.
std::span<const SettingKey> SetupKeys() {
    // A function-local static is built once on first call, safely across threads, so it does not
    // depend on the order in which files' statics start. SysNotify alone defaults to -1, and only
    // name, password and id are account rows.
    static const SettingKey kSetupKeys[] = {
        {"setup", "SaveAccount", &S::saveAccount, 0},
        {"user", "name", &S::userName, 0, TextForm::Plain, true},
        {"user", "password", &S::password, 0, TextForm::Secret, true},
        {"user", "id", &S::memberId, 0, TextForm::Plain, true},
        {"setup", "EnterSend", &S::enterSend, 1},
        {"setup", "ChatSound", &S::chatSound, 1},
        {"setup", "SysMsgSound", &S::sysMsgSound, 1},
        {"setup", "RecvShow", &S::recvShow, 1},
        {"setup", "CloseHint", &S::closeHint, 1},
        {"setup", "CloseMode", &S::closeMode, 0},
        {"setup", "OnlineHint", &S::onlineHint, 1},
        {"setup", "SysNotify", &S::sysNotify, -1},
        {"setup", "ChatNotify", &S::chatNotify, 1},
        {"setup", "x", &S::x, 0},
        {"setup", "y", &S::y, 0},
        {"setup", "width", &S::width, 0},
        {"setup", "height", &S::height, 0},
        {"setup", "StartAutoConnect", &S::startAutoConnect, 0},
        {"setup", "UseProxy", &S::useProxy, 0},
        {"setup", "ProxyType", &S::proxyType, 0},
        {"setup", "ProxyServer", &S::proxyServer},
        {"setup", "ProxyPort", &S::proxyPort, 0},
        {"setup", "ProxyUserName", &S::proxyUserName},
        {"setup", "ProxyPassword", &S::proxyPassword, 0, TextForm::SecretOrPlain},
        {"setup", "ChatSoundFile", &S::chatSoundFile, 0, TextForm::PathIfSet},
        {"setup", "SysMsgSoundFile", &S::sysMsgSoundFile, 0, TextForm::PathIfSet},
        {"setup", "MainWndHotKey", &S::mainWndHotKey, 0},
    };
    // The span views the static array, which lives for the rest of the program.
    return kSetupKeys;
}
