/*
 * Runs the host executable as a child process, the way a browser starts a native-messaging host,
 * and talks to it over two pipes. The settings constructor lays out a fresh program folder inside
 * the TempFolder member: it copies in the built host and library and writes both ini files. Both
 * constructors then go through Start. Send, SendRaw and Call write to the child's stdin, and Next
 * reads one answer from its stdout. The destructor closes input, reaps the child and then closes
 * the read end, in that order.
 */
#include "control/tests/HostProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "control/host/NativeMessaging.h"

namespace fs = std::filesystem;

HostProcess::HostProcess(const std::string& setupIni, const std::string& siteIni) {
    // The TempFolder path is joined by plain concatenation, so it carries its own trailing slash;
    // copy_file throws if a copy fails.
    for (const char* file : {"parlo-host", "ParloWebCom.so"}) {
        fs::copy_file(fs::path(LUMORA_PROGRAM_DIR) / file, folder_.Path() + file);
    }
    WriteText(folder_.Path() + "setup.ini", setupIni);
    WriteText(folder_.Path() + "site.ini", siteIni);
    Start(folder_.Path());
}

HostProcess::HostProcess(const std::string& programFolder) {
    Start(programFolder);
}

void HostProcess::Start(const std::string& programFolder) {
    int in[2];
    int out[2];
    // Both pipes are close-on-exec, so the exec'd host keeps only the dup2 copies; if it inherited
    // the write end of its own stdin, it would never see end of input after CloseInput.
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    // If the second pipe fails, the first is closed and pid_ and both descriptors stay at -1.
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        const std::string program = programFolder + "parlo-host";
        // Browsers pass the calling extension's origin as the first argument.
        execl(program.c_str(), program.c_str(), "chrome-extension://test/", nullptr);
        // Reached only when execl fails; _exit leaves the parent's copied buffers and handlers
        // alone, and Wait then reports 127.
        _exit(127);
    }
    // The parent drops the child's ends; a kept out[1] would stop reads from ever seeing end of
    // file once the host exits.
    close(in[0]);
    close(out[1]);
    toHost_ = in[1];
    fromHost_ = out[0];
}

HostProcess::~HostProcess() {
    // Input is closed before waiting, so the host sees its stream end instead of waiting for more
    // while the test blocks in waitpid.
    CloseInput();
    Wait();
    if (fromHost_ >= 0)
        close(fromHost_);
}

bool HostProcess::Send(std::string_view frame) {
    return WriteFrame(toHost_, frame);
}

bool HostProcess::SendRaw(std::string_view bytes) {
    // Writes the bytes with no frame header, so tests can send broken or truncated frames; a short
    // write counts as failure.
    return write(toHost_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

Json::Value HostProcess::Next() {
    pollfd ready{fromHost_, POLLIN, 0};
    std::string text;
    // Waits up to 10000 ms; a timeout, a poll error, or any ReadFrame status other than a complete
    // message gives null.
    if (poll(&ready, 1, 10000) != 1 || ReadFrame(fromHost_, text) != FrameStatus::Message) {
        return Json::nullValue;
    }
    Json::Value answer;
    std::istringstream(text) >> answer;
    return answer;
}

Json::Value HostProcess::Call(const std::string& origin, const std::string& method,
                              const std::string& args) {
    // Origin and method go between quotes as given, and args goes in as raw JSON, e.g. ("p",
    // "SafeCheck", ["123"]) sends {"origin":"p","method":"SafeCheck","args":["123"]}.
    Send(R"({"origin":")" + origin + R"(","method":")" + method + R"(","args":)" + args + "}");
    return Next();
}

void HostProcess::CloseInput() {
    if (toHost_ >= 0)
        close(toHost_);
    // Reset so the destructor's later call closes nothing twice.
    toHost_ = -1;
}

int HostProcess::Wait() {
    // After a first Wait, or when Start never forked, this returns the stored status.
    if (pid_ <= 0)
        return exitStatus_;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitStatus_;
}
