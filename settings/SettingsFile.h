#pragma once
// Loading and saving the settings record: "setup.ini" (the user's settings, also read by
// the browser control and the updater) and the client's [im] version in "version.ini".
#include <string>

#include "settings/AppSettings.h"

class SavedPasswords;

// "setup.ini" in the record's data folder.
std::string SetupFilePath(const AppSettings& settings);

// Derives every path from the program folder (the real program passes ProgramFolder()) and
// its data folder, creates the avatar folder, reads "setup.ini" when it exists and then
// writes [im] run=1 into it.
// false when "setup.ini" could not be written; the record is filled all the same.
bool LoadSettings(AppSettings& settings, const std::string& programFolder);

// Writes the whole record, each value at once. The account is kept unless the program
// exits with SaveAccount off; an exit also writes [im] run=0, the clean-exit mark. The two
// passwords go through passwords, which keeps them in the desktop's keyring where it can;
// without it they are sealed in the file. false when a write failed.
bool SaveSettings(const AppSettings& settings, bool exiting, SavedPasswords* passwords = nullptr);
