#pragma once
// Points HOME, the XDG folders and the program's own path variables away from the real
// user's files for the whole test program, so no test reads or changes them. A test
// program registers it with testing::AddGlobalTestEnvironment.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

class TempFolder;

class IsolatedUserFolders : public testing::Environment {
public:
    IsolatedUserFolders();
    ~IsolatedUserFolders() override;

    // HOME is Root()/"home", XDG_CONFIG_HOME Root()/"config", XDG_RUNTIME_DIR
    // Root()/"runtime", XDG_DATA_HOME Root()/"data" and XDG_CACHE_HOME Root()/"cache";
    // every LUMORA_* override is unset.
    void SetUp() override;
    void TearDown() override;

    // The folder of the running program's environment (without a trailing "/").
    static const std::filesystem::path& Root();

private:
    std::unique_ptr<TempFolder> folder_;
};
