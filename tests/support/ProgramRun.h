#pragma once
// Runs a program to its end and keeps what it printed, for tests that check what a tool
// of the system (dpkg-deb) or one of ours says. No shell: the arguments go as they are.
#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;     // the exit status; -1 when it could not start or did not exit
    std::string output;  // standard output and standard error, interleaved
};

// arguments[0] is looked up in PATH when it holds no "/".
ProgramRun RunProgram(const std::vector<std::string>& arguments);
