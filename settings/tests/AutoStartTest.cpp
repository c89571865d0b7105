/*
 * Tests the autostart entry and the site override against the Registry layer, each inside its own
 * SettingsTestFolder. The autostart tests read the raw "Parlo" value under kRunKey to see what
 * SetAutoStart left. They check turning it on and off, case-insensitive matching, replacing
 * another program's entry, and the launcher named for a read-only folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/Hosts.h"
#include "platform/Registry.h"
#include "settings/AutoStart.h"
#include "settings/SiteOverride.h"
#include "settings/tests/SettingsTestFolder.h"

namespace {

std::string Upper(std::string text) {
    // Each byte goes through unsigned char because toupper is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// nullopt means no autostart entry is present.
std::optional<std::string> RunValue() {
    return Registry::ReadString(RegistryRoot::LocalMachine, kRunKey, "Parlo");
}

}  // namespace

TEST(AutoStart, OnAndOff) {
    SettingsTestFolder dir;
    const std::string& folder = dir.Folder();
    EXPECT_EQ(IsAutoStart(folder), 0);

    EXPECT_EQ(SetAutoStart(folder, true), 1);
    EXPECT_EQ(RunValue(), folder + "lumora_Renewa");
    EXPECT_EQ(IsAutoStart(folder), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.ConfigHome() + "/autostart/lumora.desktop"));
    EXPECT_EQ(IsAutoStart(folder + "other/"), 0);

    EXPECT_EQ(SetAutoStart(folder, false), 1);
    EXPECT_EQ(RunValue(), std::nullopt);
    EXPECT_EQ(IsAutoStart(folder), 0);
    // Turning it off when it is already off still reports 1.
    EXPECT_EQ(SetAutoStart(folder, false), 1) << "removing a missing entry";
}

TEST(AutoStart, EntryDifferingOnlyInCaseCountsAndIsLeftAlone) {
    SettingsTestFolder dir;
    // An uppercased copy of the target still counts as on, and enabling again leaves that exact
    // value in place instead of rewriting it.
    const std::string upper = Upper(AutoStartTarget(dir.Folder()));
    Registry::WriteString(RegistryRoot::LocalMachine, kRunKey, "Parlo", upper);
    EXPECT_EQ(IsAutoStart(dir.Folder()), 1);
    SetAutoStart(dir.Folder(), true);
    EXPECT_EQ(RunValue(), upper);
}

TEST(AutoStart, EntryOfAnotherProgramIsReplaced) {
    SettingsTestFolder dir;
    Registry::WriteString(RegistryRoot::LocalMachine, kRunKey, "Parlo", "/elsewhere/lumora_Renewa");
    EXPECT_EQ(IsAutoStart(dir.Folder()), 0);
    SetAutoStart(dir.Folder(), true);
    EXPECT_EQ(RunValue(), AutoStartTarget(dir.Folder()));
}

// An installed program folder is read-only and its updater is not on the PATH; the
// launcher the package puts there starts it.
TEST(AutoStart, AReadOnlyProgramFolderNamesTheInstalledLauncher) {
    SettingsTestFolder dir;
    // 0555 removes write permission; it is restored to 0755 afterwards, and the last check shows
    // the target is chosen by the folder's writability at each call.
    ASSERT_EQ(chmod(dir.Folder().c_str(), 0555), 0);
    SetAutoStart(dir.Folder(), true);
    EXPECT_EQ(RunValue(), kInstalledLauncher);
    EXPECT_EQ(IsAutoStart(dir.Folder()), 1);
    chmod(dir.Folder().c_str(), 0755);
    EXPECT_EQ(IsAutoStart(dir.Folder()), 0) << "the same folder, now writable, names its updater";
}

TEST(SiteOverride, RegUrlReplacesTheSiteBaseOnlyWhenSet) {
    struct Case {
        const char* name;
        std::optional<std::string> regUrl;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no value", std::nullopt, IM_HOST},
        {"empty value", "", IM_HOST},
        {"set", "http://test.example.com", "http://test.example.com"},
        {"too long for the read", std::string(300, 'h'), IM_HOST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsTestFolder dir;
        if (c.regUrl) {
            Registry::WriteString(RegistryRoot::LocalMachine, "SOFTWARE\\lumora", "RegUrl",
                                  *c.regUrl);
        }
        // Cases without a usable value expect IM_HOST, the siteBase of a default-made record.
        AppSettings s;
        ReadSiteOverride(s);
        EXPECT_EQ(s.siteBase, c.expected);
    }
}
