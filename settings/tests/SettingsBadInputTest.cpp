/*
 * Feeds damaged setup.ini and update.ini files to LoadSettings and ServerList::Load, with one
 * table case per file content, and checks what they read back. Each case gets a fresh
 * SettingsTestFolder and writes one file. It then loads the settings and the server list from that
 * folder and runs its own check. Last, it confirms that loading still wrote run=1 into setup.ini's
 * [im] section.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Hosts.h"
#include "platform/ProfileFile.h"
#include "settings/ServerList.h"
#include "settings/SettingsFile.h"
#include "settings/tests/SettingsTestFolder.h"

namespace {

// The same 4096 bytes on every run, so a failing case fails again the same way.
std::string Garbage() {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) {
        const unsigned char c = static_cast<unsigned char>((i * 7919 + 13) % 256);
        // Line structure would make it a valid file; keep it one binary blob.
        bytes += (c == '\n' || c == '[' || c == '=') ? '\0' : static_cast<char>(c);
    }
    return bytes;
}

// One mebibyte (1 << 20 = 1048576 bytes), far past the lengths the reader keeps.
const std::string kMegabyte(1 << 20, 'a');

}  // namespace

// Damaged program-folder files: read by the rules, never a crash, the run flag still set.
TEST(SettingsBadInput, DamagedFilesAreReadByTheRules) {
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        std::function<void(const AppSettings&, const ServerList&)> check;
    };
    const std::vector<Case> cases = {
        {"setup.ini binary", "setup.ini", Garbage(),
         [](const AppSettings& s, const ServerList&) {
             EXPECT_EQ(s.saveAccount, 0);
             EXPECT_EQ(s.enterSend, 1);
             EXPECT_EQ(s.userName, "");
         }},
        {"setup.ini megabyte values", "setup.ini",
         "[user]\nname=" + kMegabyte + "\npassword=" + kMegabyte +
             "\n[setup]\nProxyPassword=" + kMegabyte + "\nEnterSend=0\n",
         [](const AppSettings& s, const ServerList&) {
             // A one-mebibyte value comes back cut to 259 characters for the name and to 4095 for
             // the proxy password; the read cuts it rather than failing.
             EXPECT_EQ(s.userName.size(), 259u);
             EXPECT_EQ(s.proxyPassword.size(), 4095u);
             EXPECT_EQ(s.enterSend, 0) << "a long line must not hide the next ones";
         }},
        {"setup.ini numbers that are not", "setup.ini",
         "[setup]\nx=abc\ny=12px\nwidth=-5\nSaveAccount= 1 \nProxyPort=\nMainWndHotKey=zz\n",
         [](const AppSettings& s, const ServerList&) {
             // Text reads as 0 and a number with a suffix reads as its leading digits (12px gives
             // 12). A minus sign and surrounding spaces are accepted. An empty or non-numeric
             // value reads 0.
             EXPECT_EQ(s.x, 0);
             EXPECT_EQ(s.y, 12);
             EXPECT_EQ(s.width, -5);
             EXPECT_EQ(s.saveAccount, 1);
             EXPECT_EQ(s.proxyPort, 0);
             EXPECT_EQ(s.mainWndHotKey, 0u);
         }},
        {"setup.ini protected values that are not", "setup.ini",
         "[user]\npassword=enc:!!not base64!!\n[setup]\nProxyPassword=enc:\n",
         [](const AppSettings& s, const ServerList&) {
             // A value with the enc: prefix that cannot be turned back reads as empty, not as its
             // stored text.
             EXPECT_EQ(s.password, "");
             EXPECT_EQ(s.proxyPassword, "");
         }},
        {"update.ini binary", "update.ini", Garbage(),
         [](const AppSettings&, const ServerList& l) { EXPECT_EQ(l.Entries().size(), 1u); }},
        {"update.ini megabyte server", "update.ini", "[newserver]\nserver0=" + kMegabyte + ":80\n",
         [](const AppSettings&, const ServerList& l) {
             // The list holds one entry without any file, so the server read from the file is
             // entry 1.
             ASSERT_EQ(l.Entries().size(), 2u);
             EXPECT_EQ(l.Entries()[1].host.size(), 259u);
             EXPECT_EQ(l.Entries()[1].port, 5222) << "the port was cut off with the line";
         }},
        {"update.ini huge port", "update.ini", "[newserver]\nserver0=h:99999999999999999999\n",
         [](const AppSettings&, const ServerList& l) { EXPECT_EQ(l.Entries().size(), 2u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsTestFolder dir;
        dir.Write(c.file, c.content);
        AppSettings settings;
        EXPECT_TRUE(LoadSettings(settings, dir.Folder()));
        ServerList servers;
        servers.Load(dir.PathOf("update.ini"));
        c.check(settings, servers);
        // The run flag is written even when the file that was read was garbage.
        EXPECT_EQ(ProfileFile(dir.PathOf("setup.ini")).GetString("im", "run"), "1");
    }
}
