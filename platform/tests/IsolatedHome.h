/*
 * A gtest global environment makes one temporary root with home, config and runtime folders,
 * points the environment variables at it, and deletes it once all tests are done; the file also
 * has helpers that read or write a whole file.
 */
#pragma once
// Every platform test runs with HOME and the XDG folders in a fresh temporary folder, so
// no test reads or writes the real user's files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class IsolatedHome : public testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/lumora-platform-test-XXXXXX";
        // mkdtemp replaces the six X characters in place, so pattern must be a writable array.
        root_ = mkdtemp(pattern);
        for (const char* folder : {"home", "config", "runtime"}) {
            std::filesystem::create_directory(root_ / folder);
        }
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        // Clearing these variables means a value inherited from the calling environment cannot
        // point a test at other files.
        for (const char* name : {"LUMORA_REGISTRY_FILE", "LUMORA_SECRET_KEY_FILE",
                                 "LUMORA_HOST_MAP", "LUMORA_OPEN_URL_LOG", "LUMORA_DEBUG"}) {
            unsetenv(name);
        }
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    static std::filesystem::path Root() { return root_; }

private:
    // The root is static so that Root works without the environment object; it stays empty until
    // SetUp runs.
    static inline std::filesystem::path root_;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
