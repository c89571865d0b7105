#pragma once
// Running processes and ending them (stands in for the process snapshot functions and
// TerminateProcess). A process's image is the target of /proc/<pid>/exe.
#include <string>
#include <vector>

struct ProcessImage {
    int pid = 0;
    std::string path;  // full path of the executable; " (deleted)" is cut off
};

// Every process whose image this user may read; false when /proc cannot be listed.
bool ListProcesses(std::vector<ProcessImage>& out);

// Ends every process (other than this one) whose image is exactly that file: SIGTERM
// first so a client can save its state, SIGKILL for any that is still there after
// graceMs. false when the process list could not be walked.
bool KillProcessByPath(const std::string& path, int graceMs = 1000);
