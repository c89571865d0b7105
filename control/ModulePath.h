#pragma once
#include <string>

// Full path of the library (or program) file that holds this code.
std::string ModulePath();
// Its folder, with a trailing "/".
std::string ModuleFolder();
