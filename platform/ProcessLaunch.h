#pragma once
// Starting programs (stands in for CreateProcess with the path as the whole command line).
#include <string>
#include <vector>

// Starts the program with the arguments; its process id, or -1 when it could not be
// started (missing, not executable). The program outlives the caller and gets none of its
// open files but standard input, output and error.
int StartProgram(const std::string& path, const std::vector<std::string>& args = {});
// Waits until a program started by StartProgram ends; false when it cannot be waited on.
bool WaitProgram(int pid);
