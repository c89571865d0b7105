/*
 * Runs the signing tool as a separate program on a small release folder and checks its exit codes
 * and the version file it writes. keygen writes a key pair, leaving the secret at mode 0600. sign
 * lists each release file with its hash and mode, and verify fails once the signed text is
 * changed. Options the updater could not use are refused, and no file is written.
 */
#include <sys/wait.h>

#include <cstdlib>

#include "platform/ProfileFile.h"
#include "updater/ReleaseManifest.h"
#include "updater/tests/UpdateArea.h"

namespace {

int SignTool(const std::string& arguments) {
    const int status =
        std::system((std::string(SIGN_UPDATE_PROGRAM) + " " + arguments + " 2>/dev/null").c_str());
    // A tool that ended by a signal or could not be run gives -1, which no expected exit code
    // matches.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SignUpdate : public ::testing::Test {
protected:
    SignUpdate() {
        release = root.Path() + "release";
        WriteText(release / "lumora_talk", "client", fs::perms(0755));
        WriteText(release / "face/lumora_talk.urf", "skin");
        WriteText(release / "filter.dat", "words");
        secret = root.Path() + "secret.key";
        pub = root.Path() + "update_key.pub";
        out = root.Path() + "lumora_version.txt";
    }
    TempFolder root;
    fs::path release;
    std::string secret, pub, out;
};

TEST_F(SignUpdate, SignsEveryFileOfAReleaseWithItsHash) {
    ASSERT_EQ(SignTool("keygen " + secret + " " + pub), 0);
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms(0600));
    ASSERT_EQ(
        SignTool(
            "sign " + release.string() + " " + secret + " " + out +
            " --version 3.14 --filter 1.20 --filter-file filter.dat --server im2.veloria.com:5222"),
        0);
    EXPECT_EQ(SignTool("verify " + out + " " + pub), 0);

    const ProfileFile file(out);
    EXPECT_EQ(file.GetString("im", "version"), "3.14");
    EXPECT_EQ(file.GetString("im", "filter"), "1.20");
    EXPECT_EQ(file.GetString("newserver", "server0"), "im2.veloria.com:5222");
    EXPECT_EQ(file.GetString("files", "file0"), "face/lumora_talk.urf");
    EXPECT_EQ(file.GetString("files", "hash0"), Sha256Hex("skin"));
    EXPECT_EQ(file.GetString("files", "mode0"), "644");
    EXPECT_EQ(file.GetString("files", "file1"), "lumora_talk");
    EXPECT_EQ(file.GetString("files", "mode1"), "755");
    // filter.dat, named by --filter-file, is listed only under [filter], so [files] has no third
    // entry.
    EXPECT_EQ(file.GetString("files", "file2"), "");
    EXPECT_EQ(file.GetString("filter", "file0"), "filter.dat");
    EXPECT_EQ(file.GetString("filter", "hash0"), Sha256Hex("words"));

    // Text appended after signing must make verify fail with exit code 1.
    std::ofstream(out, std::ios::app) << "[run]\nmodule=lumora_talk\n";
    EXPECT_EQ(SignTool("verify " + out + " " + pub), 1);
}

TEST_F(SignUpdate, RefusesWhatTheUpdaterWouldNotUse) {
    ASSERT_EQ(SignTool("keygen " + secret + " " + pub), 0);
    const std::string sign = "sign " + release.string() + " " + secret + " " + out;
    EXPECT_EQ(SignTool(sign + " --version 3.14 --module setup"), 1);  // not in the release
    EXPECT_EQ(SignTool(sign + " --version 3.14 --filter-file nothing.dat"), 1);
    // A missing --version is a usage error (2), unlike the refused contents above (1).
    EXPECT_EQ(SignTool(sign + " --filter 1.0"), 2);  // no version
    // The public key is given where the secret key belongs.
    EXPECT_EQ(SignTool("sign " + release.string() + " " + pub + " " + out + " --version 1"), 1);
    // None of the refused runs left a version file behind.
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
