/*
 * Tests building a share address. CanonicalizeUrl escapes, resolves and trims the target URL
 * within a buffer limit. ShareAddress appends the result to a fixed prefix, together with the
 * member id, password digest and auth_mac read by a CParloWebComApp. The app takes a program
 * folder and a data folder. Tests write setup.ini and site.ini into temporary folders to vary the
 * id, the salt and how the password is stored: protected, scrambled, or in the desktop keyring.
 * auth_mac is always MD5 of id, password digest and salt.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/LegacyScramble.h"
#include "common/Md5Hex.h"
#include "control/CParloWebComApp.h"
#include "control/CanonicalUrl.h"
#include "control/ShareLink.h"
#include "control/tests/ControlTestSupport.h"
#include "platform/StoredSecret.h"
#include "tests/support/KeyringDaemon.h"

namespace {
// Fixed start of every share address; the query fields follow, each after "&".
constexpr const char* kSharePrefix = "http://www.veloria.com/?page=share_create_url";
}

TEST(CanonicalUrl, EscapesResolvesAndTrims) {
    struct Case {
        const char* url;
        const char* canonical;
    };
    // Spaces and ?, = and & become lowercase %xx, an existing %25 stays, dot segments resolve
    // without climbing above the host, and dot segments after the question mark are kept. Trailing
    // whitespace is cut, leading spaces are escaped, and # is escaped.
    for (const Case& c : std::vector<Case>{
             {"http://www.veloria.com/a b?x=1&y=2", "http://www.veloria.com/a%20b%3fx%3d1%26y%3d2"},
             {"http://h/100%25 done", "http://h/100%25%20done"},
             {"http://h/\xD6\xD0", "http://h/%d6%d0"},
             {"http://h/a/./b/../c/", "http://h/a/c/"},
             {"http://h/a/b/..", "http://h/a/"},
             {"http://h/../../x", "http://h/x"},
             {"http://h/p?q=/a/../b", "http://h/p%3fq%3d/a/../b"},
             {"a/./b/../c", "a/c"},
             {"http://h/x \t\r\n ", "http://h/x"},
             {"  http://h/", "%20%20http://h/"},
             {"http://h/!'()*-._~:#frag", "http://h/!'()*-._~:%23frag"},
             {"", ""},
         }) {
        EXPECT_EQ(CanonicalizeUrl(c.url, kShareUrlBufferChars).value_or("<none>"), c.canonical)
            << c.url;
    }
}

TEST(CanonicalUrl, ResultMustFitTheBufferWithItsTerminator) {
    const std::string fits = "http://h/" + std::string(2047 - 9, 'a');
    EXPECT_EQ(CanonicalizeUrl(fits, kShareUrlBufferChars), fits);
    EXPECT_EQ(CanonicalizeUrl(fits + "a", kShareUrlBufferChars), std::nullopt);
    // Escaping can push a short address over the limit.
    EXPECT_EQ(CanonicalizeUrl(std::string(700, ' ') + "x", kShareUrlBufferChars), std::nullopt);
}

TEST(ShareLink, TooLongAddressIsAppendedAsItStands) {
    TempFolder folder;
    // The empty folder has no setup.ini, so id, password and auth_mac all come out empty.
    const CParloWebComApp app(folder.Path(), folder.Path());
    const std::string longUrl = "http://h/?" + std::string(2100, '&');
    // Each & escapes to three chars, so canonicalizing fails and the URL is appended unchanged.
    EXPECT_EQ(ShareAddress(app, longUrl),
              std::string(kSharePrefix) + "&client_usr_id=&password=&auth_mac=&url=" + longUrl);
}

TEST(ShareLink, SignsWithTheClientsAccountAndSalt) {
    TempFolder folder;
    WriteText(folder.Path() + "site.ini", "[site]\nAuthSalt=Ab3dE6g\n");
    const std::string digest = Md5Hex("s3cret");
    const std::string authMac = Md5Hex("123" + digest + "Ab3dE6g");
    const std::string expected = std::string(kSharePrefix) +
                                 "&client_usr_id=123&password=" + digest + "&auth_mac=" + authMac +
                                 "&url=http://x/";
    // The client's protected form and the older scrambled form give the same account.
    for (const std::string& stored : {EncodeStoredSecret("s3cret"), LegacyScramble("s3cret")}) {
        WriteText(folder.Path() + "setup.ini", "[user]\nid=123\npassword=" + stored + "\n");
        const CParloWebComApp app(folder.Path(), folder.Path());
        EXPECT_EQ(app.Salt(), "Ab3dE6g");
        EXPECT_EQ(ShareAddress(app, "http://x/"), expected) << stored;
    }
}

// Installed, the client saves the account in the member's data folder; the salt stays a
// file of the program folder.
TEST(ShareLink, AnInstalledProgramReadsTheAccountFromTheDataFolder) {
    TempFolder program;
    TempFolder data;
    WriteText(program.Path() + "site.ini", "[site]\nAuthSalt=Ab3dE6g\n");
    WriteText(program.Path() + "setup.ini", "[user]\nid=999\n");
    // The data folder's account wins over id 999 in the program folder, and the salt comes from
    // the program folder's site.ini.
    WriteText(data.Path() + "setup.ini",
              "[user]\nid=123\npassword=" + EncodeStoredSecret("s3cret") + "\n");
    const CParloWebComApp app(program.Path(), data.Path());
    EXPECT_EQ(app.MemberId(), "123");
    EXPECT_EQ(app.Salt(), "Ab3dE6g");
    EXPECT_EQ(app.AuthMac(), Md5Hex("123" + Md5Hex("s3cret") + "Ab3dE6g"));
}

// The client keeps the password in the desktop's keyring and only the mark in its file.
TEST(ShareLink, TakesThePasswordFromTheKeyringWhereTheClientKeepsIt) {
    KeyringDaemon keyring;
    if (!keyring.Ready()) {
        GTEST_SKIP() << "gnome-keyring-daemon did not start";
    }
    // Points D-Bus lookups at the test's own keyring daemon while the app is built.
    setenv("DBUS_SESSION_BUS_ADDRESS", keyring.BusAddress().c_str(), 1);
    // The secret is stored under the account name as an attribute, matching the name in setup.ini,
    // which keeps an empty password and PasswordInKeyring=1.
    ASSERT_TRUE(keyring.Store("Veloria网桌面 密码 (a@example.com)",
                              {"xdg:schema", "com.veloria.desktop.Password", "kind", "account",
                               "user", "a@example.com", "server", "www.veloria.com"},
                              "s3cret"));
    TempFolder folder;
    WriteText(folder.Path() + "setup.ini",
              "[user]\nname=a@example.com\npassword=\nid=123\nPasswordInKeyring=1\n");
    const CParloWebComApp app(folder.Path(), folder.Path());
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(app.PasswordDigest(), Md5Hex("s3cret"));
}

TEST(ShareLink, NoAccountWithoutIdOrPassword) {
    TempFolder folder;
    // With an id alone, a password alone or an empty file, both the digest and auth_mac are empty.
    for (const char* setup : {"[user]\nid=123\n", "[user]\npassword=abc\n", ""}) {
        WriteText(folder.Path() + "setup.ini", setup);
        const CParloWebComApp app(folder.Path(), folder.Path());
        EXPECT_EQ(app.PasswordDigest(), "");
        EXPECT_EQ(app.AuthMac(), "");
    }
}
