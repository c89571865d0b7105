/*
 * Exercises the secret helpers. ProtectSecret seals bytes under a 32-byte key file in the config
 * folder, mode 0600, created on first use, and a variable can redirect it. Each seal uses a fresh
 * nonce, and UnprotectSecret rejects altered, truncated, foreign or garbage text. A damaged key
 * file is left alone and makes sealing return empty. The stored-secret layer prefixes protected
 * values, still reads legacy scrambled ones, and concurrent first users end up with one shared
 * key.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "common/Base64.h"
#include "common/LegacyScramble.h"
#include "platform/SecretBox.h"
#include "platform/StoredSecret.h"
#include "tests/support/IsolatedUserFolders.h"
#include "tests/support/TextFile.h"

namespace {

TEST(SecretBox, RoundTripsAndMakesAPrivateKeyFile) {
    // The secret has an embedded NUL and non-ASCII bytes, so sealing must handle the bytes by
    // length rather than as a C string.
    const std::string secret = std::string("pass\0word 密码", 15);
    const std::string sealed = ProtectSecret(secret);
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.find("pass"), std::string::npos);
    EXPECT_NE(ProtectSecret(secret), sealed);  // a fresh nonce every time
    EXPECT_EQ(UnprotectSecret(sealed), secret);
    EXPECT_EQ(UnprotectSecret(ProtectSecret("")), "");
    struct stat info {};
    ASSERT_EQ(stat((IsolatedUserFolders::Root() / "config/lumora/secret.key").c_str(), &info), 0);
    // The key file must be private to the user (0600) and hold 32 bytes.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
}

TEST(SecretBox, RejectsTamperedForeignAndGarbageTexts) {
    const std::string sealed = ProtectSecret("secret");
    std::string bytes = Base64Decode(sealed);
    // Flipping one bit of the last decoded byte must fail authentication, not yield altered text.
    bytes[bytes.size() - 1] ^= 1;
    const std::string flipped = Base64Encode(bytes);
    // Also rejected: extra characters, a cut-off front, empty text, the prefix alone, non-Base64
    // and a long run of 'A'.
    const std::string garbage[] = {flipped, sealed + "!!", sealed.substr(4),     "",
                                   "enc:",  "%%%%",        std::string(200, 'A')};
    for (const auto& text : garbage) {
        EXPECT_FALSE(UnprotectSecret(text)) << text;
    }
    const std::string otherKey = (IsolatedUserFolders::Root() / "other.key").string();
    setenv("LUMORA_SECRET_KEY_FILE", otherKey.c_str(), 1);
    // Under another key file, text sealed with the first key no longer opens, while the new key
    // seals and opens its own text.
    EXPECT_FALSE(UnprotectSecret(sealed));
    EXPECT_EQ(UnprotectSecret(ProtectSecret("mine")), "mine");
    unsetenv("LUMORA_SECRET_KEY_FILE");
}

TEST(SecretBox, DamagedKeyFileIsKeptAndProtectsNothing) {
    const std::string badKey = (IsolatedUserFolders::Root() / "bad.key").string();
    WriteText(badKey, "short");
    setenv("LUMORA_SECRET_KEY_FILE", badKey.c_str(), 1);
    // A key file of the wrong size is not replaced with a fresh key. Sealing returns empty
    // instead, and the file keeps its content.
    EXPECT_EQ(ProtectSecret("secret"), "");
    EXPECT_EQ(EncodeStoredSecret("secret"), "");
    EXPECT_EQ(ReadText(badKey), "short");
    unsetenv("LUMORA_SECRET_KEY_FILE");
}

TEST(StoredSecret, ProtectsNewValuesAndReadsLegacyOnes) {
    const std::string stored = EncodeStoredSecret("hunter2");
    // New values carry kProtectedPrefix at position 0.
    EXPECT_EQ(stored.rfind(kProtectedPrefix, 0), 0u);
    EXPECT_EQ(DecodeStoredSecret(stored), "hunter2");
    // A legacy scrambled value without the prefix still decodes. A prefixed value that fails to
    // open decodes to empty, and empty maps to empty both ways.
    EXPECT_EQ(DecodeStoredSecret(LegacyScramble("hunter2")), "hunter2");
    EXPECT_EQ(DecodeStoredSecret("enc:not-sealed"), "");
    EXPECT_EQ(EncodeStoredSecret(""), "");
    EXPECT_EQ(DecodeStoredSecret(""), "");
}

}  // namespace

namespace {

TEST(SecretBox, ProcessesStartingTogetherShareOneKey) {
    const std::string keyFile = (IsolatedUserFolders::Root() / "shared.key").string();
    const std::string sealedFile = (IsolatedUserFolders::Root() / "sealed").string();
    setenv("LUMORA_SECRET_KEY_FILE", keyFile.c_str(), 1);
    std::vector<pid_t> children;
    // Four children race to create the missing key file and each seal a text. All four open in the
    // parent, so only one key may win, and every process must use that key.
    for (int child = 0; child < 4; ++child) {
        const pid_t pid = fork();
        if (pid == 0) {
            WriteText(sealedFile + std::to_string(child), ProtectSecret("same key"));
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        waitpid(pid, nullptr, 0);
    }
    for (int child = 0; child < 4; ++child) {
        EXPECT_EQ(UnprotectSecret(ReadText(sealedFile + std::to_string(child))), "same key");
    }
    unsetenv("LUMORA_SECRET_KEY_FILE");
}

}  // namespace
