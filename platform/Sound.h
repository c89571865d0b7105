#pragma once
// Event sounds (stands in for PlaySound with a file name, asynchronous).
#include <functional>
#include <string>

// Starts playing the sound file and returns at once; a sound still playing ends. The
// helper "lumora_sound" of the program folder plays it. A missing file, an unreadable one
// or a machine without a sound server plays nothing and reports nothing.
void PlaySoundAsync(const std::string& path);

// Tests and headless runs: while an observer is set, PlaySoundAsync hands it the path
// instead of playing. An empty function restores playing.
void SetSoundObserver(std::function<void(const std::string&)> observer);
