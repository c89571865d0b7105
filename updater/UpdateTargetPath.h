#pragma once
// Where a listed file goes. A name from the version file is a path relative to the
// program folder ("\" and "/" both separate folders); a name that is empty, absolute,
// contains "..", or whose nearest existing folder lies outside the program folder
// (through a link) has no target.
#include <optional>
#include <string>
#include <string_view>

// folder ends with "/".
std::optional<std::string> UpdateTargetPath(const std::string& folder, std::string_view name);
