#pragma once
// A small registry stand-in: string values under keys below named roots, kept in one
// INI-style file per user ($XDG_CONFIG_HOME/lumora/registry.ini). Key paths use "\" as
// separator and compare without regard to letter case, as the Windows registry does.
// The Run key's "Parlo" value is mirrored as an XDG autostart entry.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class RegistryRoot { LocalMachine, CurrentUser, ClassesRoot };

class Registry {
public:
    // The store file; LUMORA_REGISTRY_FILE overrides the default location.
    static std::string StorePath();

    static bool KeyExists(RegistryRoot root, std::string_view key);
    static bool CreateKey(RegistryRoot root, std::string_view key);
    // Removes the key with its values and sub-keys.
    static bool DeleteKey(RegistryRoot root, std::string_view key);
    static std::optional<std::string> ReadString(RegistryRoot root, std::string_view key,
                                                 std::string_view name);
    // Creates the key when missing.
    static bool WriteString(RegistryRoot root, std::string_view key, std::string_view name,
                            std::string_view value);
    static bool DeleteValue(RegistryRoot root, std::string_view key, std::string_view name);
    static std::vector<std::string> SubKeys(RegistryRoot root, std::string_view key);
};

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
