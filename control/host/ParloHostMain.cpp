// parlo-host: the browser's native-messaging host for the control. The browser starts it
// for the site's extension and talks to it over stdin/stdout; diagnostics go to stderr.
// The member runs it once with --install so that the browsers find it (--uninstall undoes
// that); browsers start it with arguments of their own, which it does not read.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <string_view>

#include "control/host/ControlHost.h"
#include "control/host/HostInstall.h"
#include "control/host/HostRequests.h"
#include "control/host/NativeMessaging.h"
#include "platform/ProgramFolder.h"

namespace {
// How long a machine check still running at the end may take to finish.
constexpr std::chrono::milliseconds kFinishLimit(10000);
}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc == 2 ? argv[1] : "";
    if (command == "--install")
        return InstallHostManifests(ProgramFolder(), std::cout) ? 0 : 1;
    if (command == "--uninstall")
        return UninstallHostManifests(std::cout) ? 0 : 1;
    std::signal(SIGPIPE, SIG_IGN);
    ControlHost host;
    host.Load(ProgramFolder() + kControlLibraryFile);
    std::string message;
    for (;;) {
        const FrameStatus status = ReadFrame(STDIN_FILENO, message);
        if (status == FrameStatus::End || status == FrameStatus::Broken)
            break;
        const std::string answer = status == FrameStatus::TooLarge
                                       ? HostErrorAnswer("message too large")
                                       : AnswerHostRequest(host, message);
        if (!WriteFrame(STDOUT_FILENO, answer))
            break;
    }
    host.Shutdown(kFinishLimit);
    return 0;
}
