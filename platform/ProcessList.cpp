/*
 * Lists running processes by walking the numeric entries of /proc and reading each one's exe link,
 * and ends processes by their image path. KillProcessByPath takes one snapshot with ListProcesses
 * and matches its entries against the resolved path. It sends SIGTERM to every match first, then
 * waits on each one against a single shared deadline before sending SIGKILL to any still alive.
 */
#include "platform/ProcessList.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";

bool IsPidName(const char* name) {
    if (*name == '\0')
        return false;
    for (const char* p = name; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

// The image of one process; empty when it cannot be read (another user's process, a
// kernel thread, a zombie).
std::string ImageOf(int pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[4096];
    // One byte of the buffer is kept spare. readlink adds no terminator, so the returned length n
    // builds the string, and a longer path is cut to the buffer.
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(n));
    // A process keeps running after its file was replaced; it is still a copy of it.
    if (path.ends_with(kDeletedSuffix))
        path.resize(path.size() - kDeletedSuffix.size());
    return path;
}

bool Alive(int pid) {
    // kill with signal 0 only checks that the pid exists. A zombie still answers it, but its exe
    // link no longer reads, so the image test counts it as gone.
    return kill(pid, 0) == 0 && !ImageOf(pid).empty();
}

std::vector<int> PidsOf(const std::vector<ProcessImage>& all, const std::string& path) {
    std::vector<int> pids;
    // Leaving out the caller's own pid keeps a process from signalling itself when it ends copies
    // of its own executable.
    const int self = getpid();
    for (const ProcessImage& p : all) {
        if (p.path == path && p.pid != self)
            pids.push_back(p.pid);
    }
    return pids;
}

}  // namespace

bool ListProcesses(std::vector<ProcessImage>& out) {
    out.clear();
    DIR* dir = opendir("/proc");
    if (dir == nullptr)
        return false;
    while (const dirent* entry = readdir(dir)) {
        if (!IsPidName(entry->d_name))
            continue;
        // IsPidName has already let through only names made of digits.
        const int pid = std::stoi(entry->d_name);
        std::string image = ImageOf(pid);
        if (!image.empty())
            out.push_back({pid, std::move(image)});
    }
    closedir(dir);
    return true;
}

bool KillProcessByPath(const std::string& path, int graceMs) {
    std::vector<ProcessImage> all;
    if (!ListProcesses(all))
        return false;
    // The kernel reports images with every link resolved.
    char resolved[PATH_MAX];
    // A path that cannot be resolved, for example one whose file no longer exists, is compared as
    // given.
    const std::string image = realpath(path.c_str(), resolved) ? resolved : path;
    const std::vector<int> pids = PidsOf(all, image);
    for (int pid : pids)
        kill(pid, SIGTERM);
    // All pids share one deadline. With graceMs 1000 and three pids, the total wait is about one
    // second, not three, and a pid checked after the deadline gets SIGKILL at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    for (int pid : pids) {
        while (Alive(pid) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (Alive(pid))
            kill(pid, SIGKILL);
    }
    return true;
}
