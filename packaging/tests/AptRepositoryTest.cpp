// The site's apt repository as a machine with the package meets it: the package's apt
// source and keyring in a private apt root, the repository in the stand-in's update area
// over HTTP. apt takes what the archive key signed and refuses what does not hold
// together; dpkg keeps the administrator's changes to the source. Skipped while no
// package of this build is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/Hosts.h"
#include "devsite/UpdateArea.h"
#include "packaging/tests/AptRoot.h"
#include "packaging/tests/BuiltPackage.h"
#include "tests/integration/DevSiteFixture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

const std::string kPackage = "lumora";
const std::string kVersion = LUMORA_PACKAGE_VERSION;
const std::string kNextVersion = "3.14";
// The repository's folder in the update area.
const std::string kRepositoryFolder = "debian";
const std::string kTool = LUMORA_APT_REPOSITORY_TOOL;

// The lines of a text that hold no apt error or warning ("E:", "W:", "Err:").
bool Clean(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("E:", 0) == 0 || line.rfind("W:", 0) == 0 || line.rfind("Err:", 0) == 0) {
            return false;
        }
    }
    return true;
}

// The value of a field of a deb822 text ("" when missing).
std::string Field(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(name + ": ", 0) == 0) {
            return line.substr(name.size() + 2);
        }
    }
    return "";
}

// The package again with another version and nothing else changed, as the next release
// arrives.
ProgramRun Repack(const fs::path& deb, const std::string& version, const fs::path& out) {
    const fs::path tree = out.parent_path() / ("tree-" + version);
    ProgramRun run = RunProgram({"dpkg-deb", "--raw-extract", deb.string(), tree.string()});
    if (run.status != 0) {
        return run;
    }
    const fs::path control = tree / "DEBIAN/control";
    const std::string fields = ReadText(control);
    const std::string old = "\nVersion: " + Field(fields, "Version") + "\n";
    std::string changed = fields;
    changed.replace(changed.find(old), old.size(), "\nVersion: " + version + "\n");
    WriteText(control, changed);
    run = RunProgram(
        {"dpkg-deb", "--root-owner-group", "-Zgzip", "--build", tree.string(), out.string()});
    fs::remove_all(tree);
    return run;
}

// Replaces the first occurrence of a text in a file; false when it is not there.
bool ReplaceIn(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadText(file);
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        return false;
    }
    WriteText(file, text.replace(at, from.size(), to));
    return true;
}

class AptRepositoryTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!PackageOfThisBuild()) {
            return;
        }
        files_ = std::make_unique<TempFolder>();
        unpacked_ = RunProgram({"dpkg-deb", "-x", LUMORA_PACKAGE_FILE, Files("unpacked")});
        next_ = Repack(LUMORA_PACKAGE_FILE, kNextVersion, Next());
    }
    static void TearDownTestSuite() { files_.reset(); }

    void SetUp() override {
        if (files_ == nullptr) {
            GTEST_SKIP() << "no package of this build at " << LUMORA_PACKAGE_FILE
                         << "; ./dev.sh package makes it";
        }
        ASSERT_EQ(unpacked_.status, 0) << unpacked_.output;
        ASSERT_EQ(next_.status, 0) << next_.output;
    }

    static std::string Files(const std::string& name) { return files_->Path() + name; }
    static fs::path Next() { return Files(kPackage + "_" + kNextVersion + ".deb"); }
    // A path of the package in the unpacked tree.
    static fs::path Unpacked(const std::string& path) {
        return fs::path(Files("unpacked")) / fs::path(path).relative_path();
    }
    static std::string Source() { return ReadText(Unpacked(LUMORA_APT_SOURCE)); }

    // The stand-in with the update area; fails the test when it does not start.
    void StartSite(const fs::path& updateArea) {
        DevSiteFixture::Config config;
        config.xmpp = false;
        config.updateDir = updateArea.string();
        std::string error;
        ASSERT_TRUE(site_.Start(config, &error)) << error;
    }
    // A machine with the package's source and keyring; with the built package installed
    // when `installed`.
    std::unique_ptr<AptRoot> Machine(bool installed) {
        auto root =
            std::make_unique<AptRoot>(Source(), Unpacked(LUMORA_ARCHIVE_KEYRING), site_.HttpPort());
        if (installed) {
            const ProgramRun fields = RunProgram({"dpkg-deb", "--field", LUMORA_PACKAGE_FILE});
            EXPECT_EQ(fields.status, 0) << fields.output;
            root->MarkInstalled(fields.output);
        }
        return root;
    }
    // An update area holding the repository of the next release, signed with the key.
    fs::path NextReleaseArea(const std::string& key) {
        const fs::path area = Files("area");
        const ProgramRun build =
            RunProgram({kTool, "build", key, (area / kRepositoryFolder).string(), Next().string()});
        EXPECT_EQ(build.status, 0) << build.output;
        return area;
    }

    DevSiteFixture site_;
    static std::unique_ptr<TempFolder> files_;
    static ProgramRun unpacked_;
    static ProgramRun next_;
};

std::unique_ptr<TempFolder> AptRepositoryTest::files_;
ProgramRun AptRepositoryTest::unpacked_;
ProgramRun AptRepositoryTest::next_;

// The source names the repository in the site's update area and a keyring of the package
// that holds the public archive key alone; apt's global keys get nothing.
TEST_F(AptRepositoryTest, SourceIsAConfigurationFileNamingTheSiteAndTheShippedKeyring) {
    const std::string source = Source();
    EXPECT_EQ(Field(source, "Types"), "deb");
    EXPECT_EQ(Field(source, "URIs"),
              "http://" + std::string(WEB_HOST) + UpdateArea::kPrefix + kRepositoryFolder);
    EXPECT_EQ(Field(source, "Suites"), "stable");
    EXPECT_EQ(Field(source, "Components"), "main");
    EXPECT_EQ(Field(source, "Signed-By"), LUMORA_ARCHIVE_KEYRING);

    const TempFolder gnupgHome;  // nobody's keys are read or changed
    const ProgramRun keys =
        RunProgram({"gpg", "--batch", "--homedir", gnupgHome.Path(), "--with-colons", "--show-keys",
                    Unpacked(LUMORA_ARCHIVE_KEYRING).string()});
    ASSERT_EQ(keys.status, 0) << keys.output;
    const std::string lines = "\n" + keys.output;
    EXPECT_NE(lines.find("\npub:"), std::string::npos) << keys.output;
    EXPECT_EQ(lines.find("\nsec:"), std::string::npos) << "a secret key is shipped";
    EXPECT_EQ(lines.find("\nssb:"), std::string::npos) << "a secret key is shipped";

    const ProgramRun conffiles =
        RunProgram({"dpkg-deb", "--info", LUMORA_PACKAGE_FILE, "conffiles"});
    EXPECT_EQ(conffiles.output, std::string(LUMORA_APT_SOURCE) + "\n");
    EXPECT_FALSE(fs::exists(Unpacked("/etc/apt/trusted.gpg")));
    EXPECT_FALSE(fs::exists(Unpacked("/etc/apt/trusted.gpg.d")));
}

// What ./dev.sh package publishes is taken with what the package ships: the index is
// verified and the package file apt downloads is the built one.
TEST_F(AptRepositoryTest, PublishedRepositoryIsTrustedWithTheShippedKeyring) {
    StartSite(fs::path(LUMORA_APT_REPOSITORY).parent_path());
    const auto machine = Machine(false);
    const ProgramRun update = machine->Run({"apt-get", "update"});
    EXPECT_EQ(update.status, 0) << update.output;
    EXPECT_TRUE(Clean(update.output)) << update.output;
    EXPECT_EQ(machine->Policy(kPackage, "Candidate"), kVersion);

    const TempFolder downloads;
    const ProgramRun download = machine->Run({"apt-get", "download", kPackage}, downloads.Path());
    ASSERT_EQ(download.status, 0) << download.output;
    const ProgramRun architecture =
        RunProgram({"dpkg-deb", "--field", LUMORA_PACKAGE_FILE, "Architecture"});
    const fs::path fetched = downloads.Path() + kPackage + "_" + kVersion + "_" +
                             architecture.output.substr(0, architecture.output.find('\n')) + ".deb";
    EXPECT_EQ(ReadText(fetched), ReadText(LUMORA_PACKAGE_FILE)) << fetched;
}

TEST_F(AptRepositoryTest, NextReleaseIsSeenOverTheInstalledOne) {
    StartSite(NextReleaseArea(LUMORA_ARCHIVE_KEY));
    const auto machine = Machine(true);
    const ProgramRun update = machine->Run({"apt-get", "update"});
    EXPECT_EQ(update.status, 0) << update.output;
    EXPECT_TRUE(Clean(update.output)) << update.output;
    EXPECT_EQ(machine->Policy(kPackage, "Installed"), kVersion);
    EXPECT_EQ(machine->Policy(kPackage, "Candidate"), kNextVersion);
    const ProgramRun policy = machine->Run({"apt-cache", "policy", kPackage});
    EXPECT_NE(policy.output.find(Field(Source(), "URIs") + " stable/main"), std::string::npos)
        << policy.output;
}

// Each way a repository can fail to hold together, made after a sound build by the tool;
// apt must refuse it for that reason and keep to the installed version.
TEST_F(AptRepositoryTest, RepositoryThatDoesNotHoldTogetherIsRefused) {
    const fs::path dist = fs::path(kRepositoryFolder) / "dists/stable";
    const fs::path packages = dist / "main/binary-amd64/Packages";
    const auto rewritePackages = [packages](const fs::path& area) {
        // An index that claims a later version than the one signed for.
        ASSERT_TRUE(
            ReplaceIn(area / packages, "\nVersion: " + kNextVersion + "\n", "\nVersion: 3.99\n"));
        ASSERT_EQ(RunProgram({"gzip", "-9nkf", (area / packages).string()}).status, 0);
    };
    // Release listing another hash for each index file than the file has.
    const auto misstateHashes = [dist](const fs::path& area) {
        const fs::path release = area / dist / "Release";
        std::istringstream lines(ReadText(release));
        std::string text;
        for (std::string line; std::getline(lines, line);) {
            if (line.size() > 1 && line[0] == ' ') {
                line[1] = line[1] == '0' ? '1' : '0';
            }
            text += line + "\n";
        }
        WriteText(release, text);
        ASSERT_EQ(
            RunProgram({kTool, "sign", LUMORA_ARCHIVE_KEY, (area / kRepositoryFolder).string()})
                .status,
            0);
    };
    const struct {
        const char* name;
        std::function<void(const fs::path& area)> spoil;
        const char* refusal;  // what apt says
    } cases[] = {
        {"signed with another key",
         [](const fs::path& area) {
             const std::string other = Files("other-key.asc");
             fs::remove(other);
             ASSERT_EQ(RunProgram({kTool, "keygen", other}).status, 0);
             ASSERT_EQ(RunProgram({kTool, "build", other, (area / kRepositoryFolder).string(),
                                   Next().string()})
                           .status,
                       0);
         },
         "NO_PUBKEY"},
        {"not signed",
         [dist](const fs::path& area) {
             fs::remove(area / dist / "InRelease");
             fs::remove(area / dist / "Release.gpg");
         },
         "is not signed"},
        // Its size or its hash gives it away; either is an error (a site that cannot be
        // reached is only a warning).
        {"Packages changed", rewritePackages, "E: Failed to fetch"},
        {"Release whose hashes do not match, signed again", misstateHashes, "Hash Sum mismatch"},
        {"signed Release changed after signing",
         [dist](const fs::path& area) {
             ASSERT_TRUE(ReplaceIn(area / dist / "InRelease", "Suite: stable", "Suite: stablE"));
         },
         "BADSIG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path area = NextReleaseArea(LUMORA_ARCHIVE_KEY);
        c.spoil(area);
        StartSite(area);
        const auto machine = Machine(true);
        const ProgramRun update = machine->Run({"apt-get", "update"});
        EXPECT_NE(update.status, 0) << update.output;
        EXPECT_NE(update.output.find(c.refusal), std::string::npos) << update.output;
        EXPECT_EQ(machine->Policy(kPackage, "Candidate"), kVersion);
        site_.Stop();
    }
}

// dpkg keeps the source as the administrator left it when the next release is installed.
TEST_F(AptRepositoryTest, UpgradeKeepsTheAdministratorsSource) {
    const struct {
        const char* name;
        std::function<void(const fs::path& source)> change;
    } cases[] = {
        {"deleted", [](const fs::path& source) { fs::remove(source); }},
        {"switched off",
         [](const fs::path& source) { WriteText(source, ReadText(source) + "Enabled: no\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder root;
        for (const char* folder : {"var/lib/dpkg/info", "var/lib/dpkg/updates"}) {
            fs::create_directories(root.Path() + folder);
        }
        WriteText(root.Path() + "var/lib/dpkg/status", "");
        const auto install = [&root](const fs::path& deb) {
            // The libraries it depends on are the machine's, not the private root's.
            return RunProgram({"dpkg", "--root=" + root.Path(), "--force-depends",
                               "--force-not-root", "--install", deb.string()});
        };
        const fs::path source = fs::path(root.Path()) / fs::path(LUMORA_APT_SOURCE).relative_path();
        const ProgramRun first = install(LUMORA_PACKAGE_FILE);
        ASSERT_EQ(first.status, 0) << first.output;
        ASSERT_EQ(ReadText(source), Source());
        c.change(source);
        const std::string changed = fs::exists(source) ? ReadText(source) : "(none)";

        const ProgramRun upgrade = install(Next());
        ASSERT_EQ(upgrade.status, 0) << upgrade.output;
        EXPECT_EQ(fs::exists(source) ? ReadText(source) : "(none)", changed);
    }
}

}  // namespace
