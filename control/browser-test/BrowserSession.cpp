/*
 * Runs the browser driver script under node as a child process connected by two close-on-exec
 * pipes. Each request goes as one JSON line on the child's stdin, and each answer is read as one
 * line from its stdout. The constructor waits for the driver's first line to set the state, and
 * Goto and Eval go through Request only when that state is Ready. NextLine keeps any bytes past a
 * newline in pending_ for the next call. The destructor closes the input so the driver quits,
 * waits up to a limit, then kills it.
 */
#include "control/browser-test/BrowserSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <vector>

extern char** environ;

namespace {
// Above the driver's own limits, which answer with the reason first.
constexpr int kStartLimitMs = 150000;
// Each request's answer must arrive within a minute.
constexpr int kRequestLimitMs = 60000;
// The driver quits its browser when its input ends.
constexpr auto kQuitLimit = std::chrono::seconds(30);

std::string DriverScript() {
    return std::string(LUMORA_SOURCE_DIR) + "/control/browser-test/browser-driver.mjs";
}

// This process's environment with HOME replaced when home is given; made before the fork,
// since the child of a process with threads may only call what is async-signal-safe.
std::vector<std::string> DriverEnvironment(const std::string& home) {
    // With home "/tmp/h", every "HOME=..." entry is dropped and one "HOME=/tmp/h" is appended;
    // with an empty home the environment is copied whole.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
        if (home.empty() || std::string(*variable).rfind("HOME=", 0) != 0)
            environment.emplace_back(*variable);
    }
    if (!home.empty())
        environment.push_back("HOME=" + home);
    return environment;
}

// The pointers point into texts, which must outlive them and stay unchanged; the trailing nullptr
// ends the list as execvpe requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

Json::Value DriverError(const std::string& why) {
    Json::Value answer(Json::objectValue);
    answer["error"] = why;
    return answer;
}
}  // namespace

const char* BrowserName(Browser browser) {
    return browser == Browser::Firefox ? "firefox" : "chromium";
}

BrowserSession::BrowserSession(Browser browser, const std::string& profileDir,
                               const std::string& home) {
    int in[2];
    int out[2];
    // O_CLOEXEC keeps these ends out of any other child; dup2 clears the flag on the copies made
    // onto the child's stdin and stdout.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        problem_ = "no pipes for the browser driver";
        return;
    }
    const std::string extension = std::string(LUMORA_SOURCE_DIR) + "/control/extension";
    std::vector<std::string> arguments{"node", DriverScript(), BrowserName(browser), extension,
                                       profileDir};
    std::vector<std::string> environment = DriverEnvironment(home);
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    pid_ = fork();
    if (pid_ < 0) {
        problem_ = "cannot start the browser driver";
        return;
    }
    if (pid_ == 0) {
        // Only dup2, execvpe and _exit run in the child; 127 is the shell's code for a command
        // that was not found.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execvpe("node", argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes the child's ends, so read sees end of file once the driver exits.
    close(in[0]);
    close(out[1]);
    toDriver_ = in[1];
    fromDriver_ = out[0];
    // The first line decides the state: "ready" gives Ready, "unavailable" gives Unavailable with
    // its reason, and anything else leaves Failed with the driver's error or a hint.
    const Json::Value first = NextLine(kStartLimitMs);
    if (first.isMember("ready")) {
        state_ = State::Ready;
    } else if (first.isMember("unavailable")) {
        state_ = State::Unavailable;
        problem_ = first["unavailable"].asString();
    } else {
        problem_ = first.isMember("error")
                       ? first["error"].asString()
                       : "the browser driver " + arguments[1] +
                             " said nothing (are its packages installed? ./dev.sh deps)";
    }
}

BrowserSession::~BrowserSession() {
    if (toDriver_ >= 0)
        close(toDriver_);
    if (pid_ > 0) {
        // A driver that hangs is ended.
        const auto deadline = std::chrono::steady_clock::now() + kQuitLimit;
        int status = 0;
        // Checks every 20 ms whether the driver has exited.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(20000);
        }
    }
    if (fromDriver_ >= 0)
        close(fromDriver_);
}

Json::Value BrowserSession::Goto(const std::string& url) {
    Json::Value request(Json::objectValue);
    request["op"] = "goto";
    request["url"] = url;
    return Request(request);
}

Json::Value BrowserSession::Eval(const std::string& expression) {
    Json::Value request(Json::objectValue);
    request["op"] = "eval";
    request["expr"] = expression;
    return Request(request);
}

Json::Value BrowserSession::Request(const Json::Value& request) {
    if (state_ != State::Ready)
        return DriverError("the browser is not running: " + problem_);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string line = Json::writeString(writer, request) + "\n";
    // A short write counts as a gone driver, just like a failed one.
    if (write(toDriver_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return DriverError("the browser driver is gone");
    const Json::Value answer = NextLine(kRequestLimitMs);
    // NextLine's null covers a timeout, closed output and an unparsable line; each becomes an
    // error object.
    return answer.isObject() ? answer : DriverError("no answer from the browser driver");
}

Json::Value BrowserSession::NextLine(int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    size_t end;
    // Reads until a whole line is buffered; each poll waits only for the time left, so the total
    // wait stays within the limit.
    while ((end = pending_.find('\n')) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fromDriver_, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1)
            return Json::nullValue;
        char buffer[4096];
        const ssize_t n = read(fromDriver_, buffer, sizeof buffer);
        if (n <= 0)
            return Json::nullValue;
        pending_.append(buffer, static_cast<size_t>(n));
    }
    std::istringstream line(pending_.substr(0, end));
    // Drops the line and its newline, keeping any later bytes for the next call.
    pending_.erase(0, end + 1);
    Json::Value value;
    Json::CharReaderBuilder reader;
    return Json::parseFromStream(reader, line, &value, nullptr) ? value : Json::nullValue;
}
