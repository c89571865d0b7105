#pragma once
// parlo-host as the browser runs it: a process of its own in a program folder of its own
// (the host and the control library copied from the build, with the given setup.ini and
// site.ini), talked to through native-messaging frames on its stdin and stdout.
#include <json/json.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "control/tests/ControlTestSupport.h"

class HostProcess {
public:
    HostProcess(const std::string& setupIni, const std::string& siteIni);
    // The host of a program folder that is already laid out (with a trailing "/").
    explicit HostProcess(const std::string& programFolder);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool Send(std::string_view frame);
    bool SendRaw(std::string_view bytes);
    // The next answer, or a null value when none comes within ten seconds.
    Json::Value Next();
    Json::Value Call(const std::string& origin, const std::string& method,
                     const std::string& args = "[]");

    void CloseInput();
    // The exit status; -1 when the process did not end normally.
    int Wait();

private:
    void Start(const std::string& programFolder);

    TempFolder folder_;
    pid_t pid_ = -1;
    int toHost_ = -1;
    int fromHost_ = -1;
    int exitStatus_ = -1;
};
