#pragma once
// A program folder from which the real client starts and logs in by itself: the program,
// its skin and the demo account saved with automatic connection in the data folder (the
// program folder itself unless the client will find it read-only; the stand-in's folder
// holds the rest). false when a file could not be placed.
#include <string>

bool LayOutClientFolder(const std::string& folder, const std::string& dataFolder);
// A first start's program folder: the program and its skin, nothing saved.
bool LayOutFirstStart(const std::string& folder);
