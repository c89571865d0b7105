/*
 * Finds the library file by asking dladdr which object holds ModulePath itself, then makes the
 * path absolute and normal, falling back to the reported name if that fails. A failed lookup gives
 * "", and ModuleFolder then gives "".
 */
#include "control/ModulePath.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

std::string ModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname)
        return "";
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? info.dli_fname : path.lexically_normal().string();
}

std::string ModuleFolder() {
    const std::string path = ModulePath();
    return path.substr(0, path.rfind('/') + 1);
}
