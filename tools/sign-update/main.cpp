// sign-update: makes the update key pair and the signed version file of a release.
//
//   sign-update keygen SECRET_KEY_FILE PUBLIC_KEY_FILE
//   sign-update sign RELEASE_FOLDER SECRET_KEY_FILE OUT_FILE --version V
//               [--filter V] [--module NAME] [--filter-file NAME]... [--server HOST[:PORT]]...
//   sign-update verify VERSION_FILE PUBLIC_KEY_FILE
//
// The public key file goes into the program folder as update_key.pub; OUT_FILE is served
// as messenger/client/lumora/lumora_version.txt beside the release files.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "updater/ReleaseManifest.h"
#include "updater/SignedVersionFile.h"
#include "updater/UpdateKeys.h"

namespace {

int Usage() {
    std::fputs(
        "usage: sign-update keygen SECRET_KEY_FILE PUBLIC_KEY_FILE\n"
        "       sign-update sign RELEASE_FOLDER SECRET_KEY_FILE OUT_FILE --version V\n"
        "                   [--filter V] [--module NAME] [--filter-file NAME]... "
        "[--server HOST[:PORT]]...\n"
        "       sign-update verify VERSION_FILE PUBLIC_KEY_FILE\n",
        stderr);
    // Exit status 2 marks a usage error, which keeps it apart from the 1 that Fail returns for a
    // failed step.
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "sign-update: %s\n", message.c_str());
    return 1;
}

// Both keys come from one call. Any failed step prints a message and returns 1.
int KeyGen(const std::string& secretPath, const std::string& publicPath) {
    UpdatePublicKey publicKey;
    UpdateSecretKey secretKey;
    if (!GenerateUpdateKeyPair(publicKey, secretKey))
        return Fail("cannot make a key pair");
    if (!WriteSecretKeyFile(secretPath, secretKey))
        return Fail("cannot write " + secretPath);
    if (!WritePublicKeyFile(publicPath, publicKey))
        return Fail("cannot write " + publicPath);
    return 0;
}

// Reads the options as flag/value pairs. For example, "--filter-file a --filter-file b --version
// 2" gives two filter files and version 2. A later --version, --filter or --module replaces an
// earlier one, while repeated --filter-file and --server flags add up.
bool ParseSignOptions(const std::vector<std::string>& args, ReleaseOptions& options) {
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& flag = args[i];
        const std::string& value = args[i + 1];
        if (flag == "--version")
            options.version = value;
        else if (flag == "--filter")
            options.filter = value;
        else if (flag == "--module")
            options.module = value;
        else if (flag == "--filter-file")
            options.filterFiles.push_back(value);
        else if (flag == "--server")
            options.servers.push_back(value);
        else
            return false;
    }
    // An odd count means the loop stopped with a last flag that had no value. That, an unknown
    // flag, or a missing --version all make the call fail.
    return args.size() % 2 == 0 && !options.version.empty();
}

int Sign(const std::vector<std::string>& args) {
    ReleaseOptions options;
    // args holds RELEASE_FOLDER, SECRET_KEY_FILE and OUT_FILE at indices 0 to 2, with the options
    // after them.
    if (args.size() < 3 || !ParseSignOptions({args.begin() + 3, args.end()}, options)) {
        return Usage();
    }
    // The key is read first, so a bad key file fails before any version text is built.
    const auto key = ReadSecretKeyFile(args[1]);
    if (!key)
        return Fail("cannot read a secret key from " + args[1]);
    std::string body;
    std::string error;
    if (!BuildVersionText(args[0], options, body, error))
        return Fail(error);
    std::ofstream out(args[2], std::ios::binary | std::ios::trunc);
    out << SignVersionText(body, *key);
    // Closing before the test makes a failed flush show in the stream state, which decides the
    // exit status.
    out.close();
    return out ? 0 : Fail("cannot write " + args[2]);
}

int Verify(const std::string& file, const std::string& publicPath) {
    const auto key = ReadPublicKeyFile(publicPath);
    if (!key)
        return Fail("cannot read a public key from " + publicPath);
    if (!VerifyVersionFile(file, *key))
        return Fail("signature does not hold: " + file);
    std::puts("signature holds");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name. keygen and verify need exactly three arguments and sign needs at
    // least four; anything else prints usage.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "keygen")
        return KeyGen(args[1], args[2]);
    if (args.size() >= 4 && args[0] == "sign")
        return Sign({args.begin() + 1, args.end()});
    if (args.size() == 3 && args[0] == "verify")
        return Verify(args[1], args[2]);
    return Usage();
}
