#pragma once
// A headless browser (Chromium or Firefox) with the site's extension, run by
// browser-driver.mjs in a child process of its own and driven over its stdin and stdout, one
// JSON line each way. The child gets this process's environment, so the native-messaging
// host that the browser starts sees the same HOME, XDG folders and LUMORA_* variables as
// the test.
#include <json/json.h>
#include <sys/types.h>

#include <string>

enum class Browser { Chromium, Firefox };

// The driver's name of the browser: "chromium" or "firefox".
const char* BrowserName(Browser browser);

class BrowserSession {
public:
    enum class State { Ready, Unavailable, Failed };

    // Starts the browser on the profile folder; every host name resolves to loopback. A
    // non-empty home replaces HOME for the browser and the hosts it starts (Firefox looks
    // for the member's native-messaging manifests there).
    BrowserSession(Browser browser, const std::string& profileDir, const std::string& home = "");
    ~BrowserSession();
    BrowserSession(const BrowserSession&) = delete;
    BrowserSession& operator=(const BrowserSession&) = delete;

    State Started() const { return state_; }
    // Why the browser is not ready.
    const std::string& Problem() const { return problem_; }

    // The driver's answer: {"value": ...} or {"error": "..."}; an error too when it is gone.
    Json::Value Goto(const std::string& url);
    // JS evaluated in the page; a promise is awaited.
    Json::Value Eval(const std::string& expression);

private:
    Json::Value Request(const Json::Value& request);
    // The next line of the driver within the limit, parsed; null when none came.
    Json::Value NextLine(int limitMs);

    pid_t pid_ = -1;
    int toDriver_ = -1;
    int fromDriver_ = -1;
    std::string pending_;
    State state_ = State::Failed;
    std::string problem_;
};
