#pragma once
// Fills the process-wide emoticon list at start-up: a line counts only when its picture
// decodes (of an animated GIF, the first frame).
#include <string>

void LoadEmoticons(const std::string& listFile, const std::string& folder);
