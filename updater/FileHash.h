#pragma once
#include <string>

// SHA-256 of a file's content as 64 lowercase hex digits, read in fixed-size pieces so
// memory does not grow with the file; empty when the file cannot be read.
std::string Sha256FileHex(const std::string& path);
