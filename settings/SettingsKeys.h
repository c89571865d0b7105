#pragma once
// The keys of "setup.ini", each named once: loading reads them and saving writes them
// through this one table. Its order is the order of saving, which is also the order of
// the keys in a file the client made.
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "settings/AppSettings.h"

// How a text value is kept in the file.
enum class TextForm {
    Plain,
    Secret,         // protected; older files hold it scrambled
    SecretOrPlain,  // protected; older files hold it in plain text
    PathIfSet,      // replaces the path derived from the program folder only when set
};

struct SettingKey {
    using Field =
        std::variant<int AppSettings::*, unsigned AppSettings::*, std::string AppSettings::*>;

    std::string_view section;
    std::string_view key;
    Field field;
    // Number keys: the value of a key that an existing file lacks.
    int missing = 0;
    TextForm form = TextForm::Plain;
    // The account: written empty when the program exits with SaveAccount off.
    bool account = false;
};

std::span<const SettingKey> SetupKeys();

// [im] run: 1 while a client runs, 0 after a clean exit; read with the keys above and
// written by start-up and exit only.
inline constexpr std::string_view kRunSection = "im";
inline constexpr std::string_view kRunKey = "run";
