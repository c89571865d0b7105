#pragma once
// Whole files as bytes, for setting up and checking what the code under test reads and writes.
#include <filesystem>
#include <string>

// Empty when the file cannot be read.
std::string ReadText(const std::filesystem::path& path);
// Replaces the file, making its folders first.
void WriteText(const std::filesystem::path& path, const std::string& text);
