/*
 * Sets up a private environment for the whole test program. SetUp makes one TempFolder and creates
 * five subfolders in it, each readable only by its owner, then points HOME and the XDG variables
 * at them and unsets the LUMORA_* overrides. Root() returns a global that is filled only in SetUp.
 * TearDown removes the folder, but the variables still point into it.
 */
#include "tests/support/IsolatedUserFolders.h"

#include <stdlib.h>

#include "tests/support/TempFolder.h"

namespace {
std::filesystem::path g_root;
}  // namespace

IsolatedUserFolders::IsolatedUserFolders() = default;
IsolatedUserFolders::~IsolatedUserFolders() = default;

void IsolatedUserFolders::SetUp() {
    folder_ = std::make_unique<TempFolder>();
    // TempFolder paths end in "/", so parent_path only strips that slash; the root is the
    // temporary folder itself.
    g_root = std::filesystem::path(folder_->Path()).parent_path();
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_RUNTIME_DIR", "runtime"},
        {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},
    };
    for (const auto& [name, sub] : folders) {
        std::filesystem::create_directory(g_root / sub);
        // Private, as the desktop makes them (Qt warns about a shared runtime folder).
        std::filesystem::permissions(g_root / sub, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        setenv(name, (g_root / sub).c_str(), 1);
    }
    for (const char* name :
         {"LUMORA_REGISTRY_FILE", "LUMORA_SECRET_KEY_FILE", "LUMORA_HOST_MAP",
          "LUMORA_OPEN_URL_LOG", "LUMORA_SYS_ROOT", "LUMORA_DEBUG", "LUMORA_DATA_DIR"}) {
        unsetenv(name);
    }
}

void IsolatedUserFolders::TearDown() {
    folder_.reset();
}

const std::filesystem::path& IsolatedUserFolders::Root() {
    return g_root;
}
