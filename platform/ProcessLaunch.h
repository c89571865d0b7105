#pragma once
// Starting programs (stands in for CreateProcess with the path as the whole command line).
#include <string>

// Starts the program without arguments; its process id, or -1 when it could not be
// started (missing, not executable). The program outlives the caller.
int StartProgram(const std::string& path);
// Waits until a program started by StartProgram ends; false when it cannot be waited on.
bool WaitProgram(int pid);
