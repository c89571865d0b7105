#include "control/browser-test/BrowserSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

namespace {
constexpr int kStartLimitMs = 60000;
constexpr int kRequestLimitMs = 30000;

std::string DriverScript() {
    return std::string(LUMORA_SOURCE_DIR) + "/control/browser-test/browser-driver.mjs";
}

Json::Value DriverError(const std::string& why) {
    Json::Value answer(Json::objectValue);
    answer["error"] = why;
    return answer;
}
}  // namespace

BrowserSession::BrowserSession(const std::string& userDataDir) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        problem_ = "no pipes for the browser driver";
        return;
    }
    const std::string extension = std::string(LUMORA_SOURCE_DIR) + "/control/extension";
    const std::string script = DriverScript();
    pid_ = fork();
    if (pid_ < 0) {
        problem_ = "cannot start the browser driver";
        return;
    }
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execlp("node", "node", script.c_str(), extension.c_str(), userDataDir.c_str(),
               "MAP * 127.0.0.1", nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toDriver_ = in[1];
    fromDriver_ = out[0];
    const Json::Value first = NextLine(kStartLimitMs);
    if (first.isMember("ready")) {
        state_ = State::Ready;
    } else if (first.isMember("unavailable")) {
        state_ = State::Unavailable;
        problem_ = first["unavailable"].asString();
    } else {
        problem_ = first.isMember("error")
                       ? first["error"].asString()
                       : "the browser driver " + script +
                             " said nothing (are its packages installed? ./dev.sh deps)";
    }
}

BrowserSession::~BrowserSession() {
    if (toDriver_ >= 0)
        close(toDriver_);
    if (pid_ > 0) {
        // The driver closes the browser when its input ends; a driver that hangs is ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        int status = 0;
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
    if (write(toDriver_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return DriverError("the browser driver is gone");
    const Json::Value answer = NextLine(kRequestLimitMs);
    return answer.isObject() ? answer : DriverError("no answer from the browser driver");
}

Json::Value BrowserSession::NextLine(int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    size_t end;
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
    pending_.erase(0, end + 1);
    Json::Value value;
    Json::CharReaderBuilder reader;
    return Json::parseFromStream(reader, line, &value, nullptr) ? value : Json::nullValue;
}
