#pragma once
// Faults that tests switch on per endpoint: an added delay, another status, an empty or
// malformed body, or a connection dropped in the middle of the body. An endpoint is a
// REST method name ("email.sendEmail"), "rest" for every REST call, or one of "get_id",
// "my_update", "dsafety", "page", "newsfeed", "update", "thumb".
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct Fault {
    int delayMs = 0;
    int status = 0;  // 0 keeps the handler's status
    enum class Body { kKeep, kEmpty, kMalformed, kDrop } body = Body::kKeep;
    int times = 0;  // 0: every request; N: the next N requests
};

class FaultSwitches {
public:
    // "delay=MS", "status=CODE", "empty", "malformed", "drop", "times=N", comma-separated.
    static std::optional<Fault> Parse(std::string_view spec);

    void Set(const std::string& endpoint, Fault fault);
    void Clear();
    // The fault for a request to this endpoint (the specific one before "rest"), counting
    // it against "times".
    std::optional<Fault> Take(const std::string& endpoint, bool isRest);

private:
    std::optional<Fault> TakeOne(const std::string& endpoint);

    std::mutex mutex_;
    std::map<std::string, Fault> faults_;
};
