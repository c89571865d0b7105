/*
 * Decides at start-up whether this process runs the client. It reads the command line for a member
 * id and the log switch, then runs the single-instance check. A second copy hands its request to
 * the first over the pipe and returns false.
 */
#include "controllers/ClientStartup.h"

#include <atomic>

#include "controllers/CommandLine.h"
#include "controllers/CommandPipe.h"
#include "controllers/PendingOpenChat.h"
#include "controllers/SingleInstance.h"

namespace {

// Atomic so that LogEnabled can be read from any thread.
std::atomic<bool> logEnabled{false};

}  // namespace

bool StartClient(const StartupOptions& options) {
    std::string memberId;
    const bool requested =
        ParseUidArgument(options.commandLine, memberId) == 1 && IsMemberId(memberId);
    logEnabled = LogArgumentGiven(options.commandLine);
    // A result of 0 takes the second-copy path.
    if (CheckSingleInstance(options.programFolder, options.startSession, options.openChat) == 0) {
        if (requested) {
            ForwardToFirstInstance(memberId);
        } else {
            // Started again from the menu: the member wants to see the client.
            AskFirstInstanceToShow(options.activationToken);
        }
        return false;
    }
    // The first instance's own request waits in the pending slot until login.
    if (requested && options.openChatRequest != nullptr) {
        options.openChatRequest->Set(memberId);
    }
    return true;
}

bool LogEnabled() {
    return logEnabled;
}
