#pragma once
// Where a file the program no longer uses but keeps for the member goes: beside it, under
// its own name followed by "." + why + "-<UTC time>" (and "-2", "-3" … when that is taken).
#include <filesystem>
#include <string_view>

std::filesystem::path AsideName(const std::filesystem::path& file, std::string_view why);
