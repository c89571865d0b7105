/*
 * Lays out a folder from which the client can be started in UI tests: copies the built program,
 * its skin folder and the Qt plugins, and then saves the demo account into the data folder.
 */
#include "ui/tests/ClientProgramFolder.h"

#include <filesystem>
#include <system_error>

#include "devsite/MemberSeeder.h"
#include "devsite/ProgramFolderWriter.h"

// folder must end with a path separator, because file names are appended to it directly.
bool LayOutFirstStart(const std::string& folder) {
    std::error_code failed;
    std::filesystem::copy_file(LUMORA_PROGRAM_DIR "/lumora_talk", folder + "lumora_talk", failed);
    // Each step runs only while the shared error code is clear, so the first failing copy skips
    // the rest and decides the result.
    if (!failed) {
        std::filesystem::copy(LUMORA_SOURCE_DIR "/dist/face", folder + "face", failed);
    }
    if (!failed) {
        // Qt's Wayland platform loads the client's buffer integration from here.
        std::filesystem::copy(LUMORA_PROGRAM_DIR "/plugins", folder + "plugins",
                              std::filesystem::copy_options::recursive, failed);
    }
    return !failed;
}

bool LayOutClientFolder(const std::string& folder, const std::string& dataFolder) {
    return LayOutFirstStart(folder) &&
           SaveAccount(dataFolder, DemoAccount::kEmail, DemoAccount::kPassword, DemoAccount::kUid);
}
