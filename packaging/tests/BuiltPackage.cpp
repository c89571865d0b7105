/*
 * Compares the package file's time with each packaged program's; a missing package file counts as
 * not of this build.
 */
#include "packaging/tests/BuiltPackage.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool PackageOfThisBuild() {
    std::error_code missing;
    const fs::file_time_type made = fs::last_write_time(LUMORA_PACKAGE_FILE, missing);
    if (missing) {
        return false;
    }
    for (const char* program : kPackagedPrograms) {
        const fs::path built = fs::path(LUMORA_PROGRAM_DIR) / program;
        // Programs the build did not make are skipped; an equal time still counts as this build.
        if (fs::exists(built) && fs::last_write_time(built) > made) {
            return false;
        }
    }
    return true;
}
