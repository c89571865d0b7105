#pragma once
// The part of the client's start-up that needs no window: the command line, the single
// instance check and the hand-over of a second copy's request.
#include <functional>
#include <string>

class PendingOpenChat;

struct StartupOptions {
    std::string commandLine;    // the whole command line, program path included
    std::string programFolder;  // with a trailing "/"
    // The first instance's session starts (the settings are loaded): filter, IM client.
    std::function<void()> startSession;
    // Where a "?uid=" request of this start waits for the login.
    PendingOpenChat* openChatRequest = nullptr;
    // Open-chat requests of later starts.
    std::function<void(const std::string& memberId)> openChat;
    // The desktop's leave for the running copy to raise its window (XDG_ACTIVATION_TOKEN).
    std::string activationToken;
};

// true when this process is the first instance and runs the main window. A second copy
// forwards the member id of its "?uid=" argument to the first one, or without one asks it
// to bring its window forward, and gets false: it ends without a window.
bool StartClient(const StartupOptions& options);

// "/log" was given: the IM client writes its protocol log.
bool LogEnabled();
