/*
 * Reads /proc/self/status line by line for VmRSS; stol skips the spaces after the label and stops
 * at " kB". The result is 0 when the file or line is absent.
 */
#include "bench/ResidentMemory.h"

#include <fstream>
#include <string>

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}
