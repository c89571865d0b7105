/*
 * Exercises Registry, a case-insensitive key and value store kept in an INI-style file under the
 * config folder, which a variable can redirect. Roots are kept apart, keys get parents and are
 * deleted with their subkeys, and values of any bytes round-trip. Names that could forge new lines
 * are refused, and damaged lines are skipped. A Run value under LocalMachine is mirrored as an
 * autostart desktop entry, and writers in separate processes lose nothing.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Registry.h"
#include "tests/support/IsolatedUserFolders.h"
#include "tests/support/TextFile.h"

namespace {

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test starts with neither the store file nor the autostart entry.
        std::filesystem::remove(Registry::StorePath());
        std::filesystem::remove(autostart_);
    }
    std::filesystem::path autostart_ =
        IsolatedUserFolders::Root() / "config/autostart/lumora.desktop";
};

constexpr auto kLm = RegistryRoot::LocalMachine;

TEST_F(RegistryTest, StoreLivesInTheConfigFolderUnlessOverridden) {
    EXPECT_EQ(Registry::StorePath(),
              (IsolatedUserFolders::Root() / "config/lumora/registry.ini").string());
    const std::string other = (IsolatedUserFolders::Root() / "other.ini").string();
    setenv("LUMORA_REGISTRY_FILE", other.c_str(), 1);
    EXPECT_TRUE(Registry::WriteString(kLm, "SOFTWARE\\lumora", "RegUrl", "x"));
    // The override holds only while the variable is set. The value went to the other file, so the
    // default store does not have it.
    unsetenv("LUMORA_REGISTRY_FILE");
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_FALSE(Registry::ReadString(kLm, "SOFTWARE\\lumora", "RegUrl"));
}

TEST_F(RegistryTest, ValuesRoundTripWhateverTheirBytes) {
    // The value contains quotes, a backslash, a newline, "=", brackets, a control byte, an
    // embedded NUL and UTF-8, and must come back unchanged.
    const std::string odd = std::string("a\"b\\c\nd=[e]\x01", 12) + std::string(1, '\0') + "张";
    ASSERT_TRUE(Registry::WriteString(kLm, "SOFTWARE\\lumora", "RegUrl", "http://x/"));
    ASSERT_TRUE(Registry::WriteString(RegistryRoot::CurrentUser, "Software\\lumora", "v", odd));
    // Key paths and value names ignore case, and a trailing backslash on the path is ignored.
    EXPECT_EQ(Registry::ReadString(kLm, "software\\LUMORA\\", "regurl"), "http://x/");
    EXPECT_EQ(Registry::ReadString(RegistryRoot::CurrentUser, "Software\\lumora", "v"), odd);
    // The same path under another root is a separate key.
    EXPECT_FALSE(Registry::ReadString(RegistryRoot::ClassesRoot, "SOFTWARE\\lumora", "RegUrl"));
    EXPECT_FALSE(Registry::ReadString(kLm, "SOFTWARE\\lumora", "other"));
    // Writing with different capitalization replaces the existing value rather than adding a
    // second one.
    ASSERT_TRUE(Registry::WriteString(kLm, "SOFTWARE\\lumora", "REGURL", "y"));
    EXPECT_EQ(Registry::ReadString(kLm, "SOFTWARE\\lumora", "RegUrl"), "y");
    // DeleteValue is true only when something was removed, so the second call is false.
    EXPECT_TRUE(Registry::DeleteValue(kLm, "SOFTWARE\\lumora", "regUrl"));
    EXPECT_FALSE(Registry::DeleteValue(kLm, "SOFTWARE\\lumora", "regUrl"));
    EXPECT_FALSE(Registry::ReadString(kLm, "SOFTWARE\\lumora", "RegUrl"));
}

TEST_F(RegistryTest, KeysHaveParentsAndDeleteWithSubKeys) {
    // CreateKey also creates every missing parent, so "clsid" exists afterwards. An empty value
    // name writes the key's default value.
    ASSERT_TRUE(Registry::CreateKey(RegistryRoot::ClassesRoot, "CLSID\\{1}\\InprocServer32"));
    ASSERT_TRUE(Registry::WriteString(RegistryRoot::ClassesRoot, "clsid\\{2}", "", "two"));
    EXPECT_TRUE(Registry::KeyExists(RegistryRoot::ClassesRoot, "clsid"));
    EXPECT_TRUE(Registry::KeyExists(RegistryRoot::ClassesRoot, "CLSID\\{1}\\inprocserver32"));
    EXPECT_FALSE(Registry::KeyExists(kLm, "CLSID"));
    // SubKeys lists only direct children, under their stored spelling.
    EXPECT_EQ(Registry::SubKeys(RegistryRoot::ClassesRoot, "CLSID"),
              (std::vector<std::string>{"{1}", "{2}"}));
    // Deleting a key removes its subtree but not its siblings, and deleting it again is false. An
    // empty path is refused.
    EXPECT_TRUE(Registry::DeleteKey(RegistryRoot::ClassesRoot, "CLSID\\{1}"));
    EXPECT_FALSE(Registry::KeyExists(RegistryRoot::ClassesRoot, "CLSID\\{1}\\InprocServer32"));
    EXPECT_FALSE(Registry::DeleteKey(RegistryRoot::ClassesRoot, "CLSID\\{1}"));
    EXPECT_EQ(Registry::ReadString(RegistryRoot::ClassesRoot, "CLSID\\{2}", ""), "two");
    EXPECT_FALSE(Registry::DeleteKey(RegistryRoot::ClassesRoot, ""));
    // A key name that would close its line and open the Run key with a value of its own.
    const std::string forged =
        "x]\n[HKEY_LOCAL_MACHINE\\" + std::string(kRunKey) + "]\n\"Parlo\"=\"evil\"\n[y";
    // Names with newlines or brackets are refused, so no Run value can be planted through a key
    // name.
    EXPECT_FALSE(Registry::CreateKey(kLm, forged));
    EXPECT_FALSE(Registry::WriteString(kLm, forged, "a", "b"));
    EXPECT_FALSE(Registry::ReadString(kLm, kRunKey, "Parlo"));
}

TEST_F(RegistryTest, RunValueIsMirroredAsAutostartEntry) {
    const std::string updater = "/opt/lumora/lumora_Renewa";
    ASSERT_TRUE(Registry::WriteString(kLm, kRunKey, "Parlo", updater));
    // Writing this one name under the Run key of LocalMachine creates the desktop entry, with the
    // value as its Exec line.
    EXPECT_NE(ReadText(autostart_).find("\nExec=" + updater + "\n"), std::string::npos);
    EXPECT_NE(ReadText(autostart_).find("[Desktop Entry]\n"), std::string::npos);

    ASSERT_TRUE(Registry::WriteString(kLm, kRunKey, "Parlo", "/my apps/100%/lumora_Renewa"));
    // A path with a space is quoted, and "%" is doubled, as desktop entry Exec lines require.
    EXPECT_NE(ReadText(autostart_).find("\nExec=\"/my apps/100%%/lumora_Renewa\"\n"),
              std::string::npos);

    ASSERT_TRUE(Registry::DeleteValue(kLm, kRunKey, "parlo"));
    EXPECT_FALSE(std::filesystem::exists(autostart_));

    // Only this root and value name are mirrored: CurrentUser, or another name under LocalMachine,
    // creates no entry.
    ASSERT_TRUE(Registry::WriteString(RegistryRoot::CurrentUser, kRunKey, "Parlo", updater));
    ASSERT_TRUE(Registry::WriteString(kLm, kRunKey, "Other", updater));
    EXPECT_FALSE(std::filesystem::exists(autostart_));

    ASSERT_TRUE(Registry::WriteString(kLm, kRunKey, "Parlo", updater));
    // Deleting an ancestor of the Run key removes the entry as well.
    ASSERT_TRUE(Registry::DeleteKey(kLm, "Software\\Microsoft"));
    EXPECT_FALSE(std::filesystem::exists(autostart_));
}

TEST_F(RegistryTest, DamagedStoreLinesAreSkipped) {
    std::filesystem::create_directories(std::filesystem::path(Registry::StorePath()).parent_path());
    WriteText(Registry::StorePath(),
              "\"orphan\"=\"x\"\n[HKEY_LOCAL_MACHINE\\A]\n\"bad\n\"ok\"=\"1\"\n\"esc\"=\"\\x4\"\n");
    EXPECT_EQ(Registry::ReadString(kLm, "A", "ok"), "1");
    EXPECT_FALSE(Registry::ReadString(kLm, "A", "esc"));
    EXPECT_TRUE(Registry::WriteString(kLm, "A", "new", "2"));
    EXPECT_EQ(Registry::ReadString(kLm, "A", "ok"), "1");
}

}  // namespace

namespace {

TEST_F(RegistryTest, WritersInSeveralProcessesLoseNothing) {
    std::vector<pid_t> children;
    // Three forked children write 20 distinct values each. All 60 must be present afterwards, so
    // writes from separate processes must not overwrite each other's changes.
    for (int child = 0; child < 3; ++child) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < 20; ++i) {
                Registry::WriteString(RegistryRoot::CurrentUser, "Software\\lumora",
                                      std::to_string(child) + "_" + std::to_string(i), "v");
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        waitpid(pid, nullptr, 0);
    }
    for (int child = 0; child < 3; ++child) {
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(Registry::ReadString(RegistryRoot::CurrentUser, "Software\\lumora",
                                           std::to_string(child) + "_" + std::to_string(i)),
                      "v");
        }
    }
}

}  // namespace
