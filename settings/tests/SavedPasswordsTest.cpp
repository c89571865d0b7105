// The passwords in the desktop's keyring, against a real one (gnome-keyring-daemon), none,
// and one that never answers, each on a session bus of the test's own. GLib keeps one
// session connection per process, so each test uses one bus (CTest runs each test alone).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "common/LegacyScramble.h"
#include "common/TextConv.h"
#include "platform/ProfileFile.h"
#include "platform/StoredSecret.h"
#include "settings/PasswordItems.h"
#include "settings/SavedPasswords.h"
#include "settings/SettingsFile.h"
#include "settings/tests/SettingsTestFolder.h"
#include "tests/support/KeyringDaemon.h"
#include "tests/support/SessionBus.h"
#include "tests/support/SilentSecretService.h"

namespace {

using namespace std::chrono_literals;

// Room for a loaded machine; a keyring that works answers in milliseconds.
constexpr auto kWait = 30s;
constexpr auto kSilentLimit = 300ms;

const std::string kAccountUtf8 = "会员@example.com";
const std::string kPasswordUtf8 = "密码 pw;1";

class SavedPasswordsTest : public testing::Test {
protected:
    void UseBus(const std::string& address) {
        folder_.Override("DBUS_SESSION_BUS_ADDRESS", address);
    }

    AppSettings Load() const {
        AppSettings settings;
        LoadSettings(settings, folder_.Folder());
        return settings;
    }

    // A member who saved an account and a proxy, in the program's code page.
    AppSettings Member() const {
        AppSettings settings = Load();
        settings.userName = Utf8ToAnsi(kAccountUtf8);
        settings.password = Utf8ToAnsi(kPasswordUtf8);
        settings.memberId = "1357";
        settings.proxyServer = "proxy.example.com";
        settings.proxyPort = 3128;
        settings.proxyUserName = "puser";
        settings.proxyPassword = "ppass";
        return settings;
    }

    std::string Value(std::string_view section, std::string_view key) const {
        return ProfileFile(SetupFilePath(Load()))
            .GetString(section, key, "", kStoredSecretMaxChars);
    }

    static LoadedPasswords StartAndWait(SavedPasswords& passwords, const AppSettings& settings) {
        passwords.Start(settings);
        auto answered = std::make_shared<std::promise<LoadedPasswords>>();
        auto future = answered->get_future();
        passwords.WhenLoaded(
            [answered](const LoadedPasswords& loaded) { answered->set_value(loaded); });
        EXPECT_EQ(future.wait_for(kWait), std::future_status::ready);
        return future.get();
    }

    SettingsTestFolder folder_;
};

TEST_F(SavedPasswordsTest, KeyringHoldsThePasswordsAndGivesThemAtTheNextStart) {
    KeyringDaemon keyring;
    if (!keyring.Ready()) {
        GTEST_SKIP() << "gnome-keyring-daemon did not start";
    }
    UseBus(keyring.BusAddress());
    const AppSettings member = Member();
    {
        SavedPasswords passwords;
        passwords.Start(member);
        ASSERT_TRUE(SaveSettings(member, false, &passwords));
        ASSERT_TRUE(passwords.Flush(kWait));
    }
    EXPECT_EQ(keyring.Lookup({"kind", "account", "user", kAccountUtf8}), kPasswordUtf8);
    EXPECT_EQ(keyring.Lookup({"kind", "proxy", "server", "proxy.example.com:3128"}), "ppass");
    const std::string listed = keyring.Tool({"search", "--all", "kind", "account"});
    EXPECT_NE(listed.find("label = Veloria网桌面 密码 (" + kAccountUtf8 + ")"), std::string::npos)
        << listed;
    // The file keeps only the marks.
    EXPECT_EQ(Value("user", "password"), "");
    EXPECT_EQ(Value("user", kAccountPasswordMark), "1");
    EXPECT_EQ(Value("setup", "ProxyPassword"), "");
    EXPECT_EQ(Value("setup", kProxyPasswordMark), "1");

    const AppSettings next = Load();
    EXPECT_EQ(next.password, "");
    SavedPasswords passwords;
    const LoadedPasswords loaded = StartAndWait(passwords, next);
    EXPECT_EQ(loaded.account, member.password);
    EXPECT_EQ(loaded.proxy, "ppass");
}

TEST_F(SavedPasswordsTest, SaveAccountOffAtExitRemovesTheAccountPasswordOnly) {
    KeyringDaemon keyring;
    if (!keyring.Ready()) {
        GTEST_SKIP() << "gnome-keyring-daemon did not start";
    }
    UseBus(keyring.BusAddress());
    AppSettings member = Member();
    SavedPasswords passwords;
    passwords.Start(member);
    ASSERT_TRUE(SaveSettings(member, false, &passwords));  // the login
    ASSERT_TRUE(passwords.Flush(kWait));
    ASSERT_EQ(keyring.Lookup({"kind", "account"}), kPasswordUtf8);

    member.saveAccount = 0;
    ASSERT_TRUE(SaveSettings(member, true, &passwords));
    ASSERT_TRUE(passwords.Flush(kWait));
    EXPECT_EQ(keyring.Lookup({"kind", "account"}), "");
    EXPECT_EQ(Value("user", kAccountPasswordMark), "");
    EXPECT_EQ(Value("user", "name"), "");
    // The proxy's password belongs to the connection settings, which stay.
    EXPECT_EQ(keyring.Lookup({"kind", "proxy"}), "ppass");
    EXPECT_EQ(Value("setup", kProxyPasswordMark), "1");
}

TEST_F(SavedPasswordsTest, WithoutAServiceThePasswordsStaySealedInTheFile) {
    SessionBus emptyBus(SessionBus::Services::OnlyStarted);
    ASSERT_FALSE(emptyBus.Address().empty());
    UseBus(emptyBus.Address());
    const AppSettings member = Member();
    {
        SavedPasswords passwords;
        passwords.Start(member);
        ASSERT_TRUE(SaveSettings(member, false, &passwords));
        ASSERT_TRUE(passwords.Flush(kWait));
    }
    EXPECT_TRUE(Value("user", "password").starts_with(kProtectedPrefix));
    EXPECT_TRUE(Value("setup", "ProxyPassword").starts_with(kProtectedPrefix));
    EXPECT_EQ(Value("user", kAccountPasswordMark), "");

    const AppSettings next = Load();
    EXPECT_EQ(next.password, member.password);
    EXPECT_EQ(next.proxyPassword, "ppass");
    SavedPasswords passwords;
    EXPECT_FALSE(StartAndWait(passwords, next).account);
}

// A keyring that never answers holds up nothing: the file's password is there at once, a
// save writes it sealed, and the answers end at the limit, empty.
TEST_F(SavedPasswordsTest, AKeyringThatNeverAnswersLeavesTheFileInCharge) {
    SilentSecretService silent;
    if (!silent.Ready()) {
        GTEST_SKIP() << "the silent service did not start";
    }
    UseBus(silent.BusAddress());
    const AppSettings member = Member();
    ASSERT_TRUE(SaveSettings(member, false));  // a file of before: sealed passwords

    const AppSettings next = Load();
    EXPECT_EQ(next.password, member.password);
    SavedPasswords passwords(kSilentLimit);
    EXPECT_FALSE(StartAndWait(passwords, next).account);
    ASSERT_TRUE(SaveSettings(next, false, &passwords));
    ASSERT_TRUE(passwords.Flush(kWait));
    EXPECT_TRUE(Value("user", "password").starts_with(kProtectedPrefix));
    EXPECT_EQ(Value("user", kAccountPasswordMark), "");
    EXPECT_EQ(Load().password, member.password);
}

// The file says the keyring holds the password, and the keyring does not answer: a save
// meanwhile keeps the mark (the password is not lost), an exit with SaveAccount off drops it.
TEST_F(SavedPasswordsTest, APasswordStillAwaitedIsKeptUntilTheMemberDropsIt) {
    SilentSecretService silent;
    if (!silent.Ready()) {
        GTEST_SKIP() << "the silent service did not start";
    }
    UseBus(silent.BusAddress());
    folder_.Write("setup.ini", "[user]\nname=a@example.com\npassword=\nPasswordInKeyring=1\n");
    AppSettings settings = Load();
    SavedPasswords passwords(kSilentLimit);
    passwords.Start(settings);
    ASSERT_TRUE(SaveSettings(settings, false, &passwords));
    EXPECT_EQ(Value("user", kAccountPasswordMark), "1");

    settings.saveAccount = 0;
    ASSERT_TRUE(SaveSettings(settings, true, &passwords));
    EXPECT_EQ(Value("user", kAccountPasswordMark), "");
}

// Older files hold the password scrambled or sealed, the proxy's in plain text; the first
// start with a keyring moves them there, and later starts read the keyring.
TEST_F(SavedPasswordsTest, AnOlderFileMovesIntoTheKeyringOnce) {
    KeyringDaemon keyring;
    if (!keyring.Ready()) {
        GTEST_SKIP() << "gnome-keyring-daemon did not start";
    }
    UseBus(keyring.BusAddress());
    const struct {
        const char* form;
        std::string stored;
    } older[] = {{"scrambled", LegacyScramble("old-pw")}, {"sealed", EncodeStoredSecret("old-pw")}};
    for (const auto& file : older) {
        SCOPED_TRACE(file.form);
        folder_.Write("setup.ini", "[user]\nname=a@example.com\npassword=" + file.stored +
                                       "\n[setup]\nProxyServer=p\nProxyPort=8080\n"
                                       "ProxyPassword=plain-pp\n");
        {
            SavedPasswords passwords;
            EXPECT_FALSE(StartAndWait(passwords, Load()).account);
            ASSERT_TRUE(passwords.Flush(kWait));
        }
        EXPECT_EQ(keyring.Lookup({"kind", "account", "user", "a@example.com"}), "old-pw");
        EXPECT_EQ(keyring.Lookup({"kind", "proxy"}), "plain-pp");
        EXPECT_EQ(Value("user", "password"), "");
        EXPECT_EQ(Value("setup", "ProxyPassword"), "");
        EXPECT_EQ(Value("user", kAccountPasswordMark), "1");

        // Changed in the password manager: the next start takes the keyring's, so nothing
        // moved a second time.
        ASSERT_TRUE(keyring.Store("changed",
                                  {"xdg:schema", "com.veloria.desktop.Password", "kind", "account",
                                   "user", "a@example.com", "server", "www.veloria.com"},
                                  "new-pw"));
        SavedPasswords passwords;
        EXPECT_EQ(StartAndWait(passwords, Load()).account, "new-pw");
    }
}

}  // namespace
