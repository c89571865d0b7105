#pragma once
// A throw-away program folder for settings tests, with HOME and the XDG folders pointed
// into it so that the registry store, the autostart entry and the secret key stay there.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

class SettingsTestFolder {
public:
    SettingsTestFolder() {
        folder_ = root_.Path() + "program/";
        std::filesystem::create_directories(folder_);
        std::filesystem::create_directories(root_.Path() + "home");
        configHome_ = root_.Path() + "config";
        std::filesystem::create_directories(configHome_);
        Override("HOME", root_.Path() + "home");
        Override("XDG_CONFIG_HOME", configHome_);
        Override("XDG_DATA_HOME", root_.Path() + "data");
    }
    ~SettingsTestFolder() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }
    SettingsTestFolder(const SettingsTestFolder&) = delete;
    SettingsTestFolder& operator=(const SettingsTestFolder&) = delete;

    // The program folder, with a trailing "/".
    const std::string& Folder() const { return folder_; }
    const std::string& ConfigHome() const { return configHome_; }
    std::string PathOf(const std::string& name) const { return folder_ + name; }

    void Write(const std::string& name, const std::string& bytes) const {
        WriteText(PathOf(name), bytes);
    }
    std::string Read(const std::string& name) const { return ReadText(PathOf(name)); }
    // The non-empty lines of a file, without line ends.
    std::vector<std::string> Lines(const std::string& name) const {
        std::istringstream in(Read(name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Sets an environment variable until the folder goes away.
    void Override(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
    }

private:
    TempFolder root_;
    std::string folder_;
    std::string configHome_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
