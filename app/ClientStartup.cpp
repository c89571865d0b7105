/*
 * Decides at startup whether this process goes on to run the client, and records whether logging
 * was asked for. When CheckSingleInstance refuses, a member id given on the command line is
 * forwarded to the running instance. Otherwise that id is kept for opening its chat later.
 */
#include "app/ClientStartup.h"

#include <atomic>

#include "app/CommandLine.h"
#include "app/CommandPipe.h"
#include "app/PendingOpenChat.h"
#include "app/SingleInstance.h"

namespace {

std::atomic<bool> logEnabled{false};

}  // namespace

bool StartClient(const StartupOptions& options) {
    std::string memberId;
    const bool requested = ParseUidArgument(options.commandLine, memberId) == 1;
    logEnabled = LogArgumentGiven(options.commandLine);
    // A result of 0 means the instance mutex could not be created; only the forwarding happens
    // then, and false tells the caller to stop.
    if (CheckSingleInstance(options.programFolder, options.createImClient) == 0) {
        if (requested) {
            ForwardToFirstInstance(memberId);
        }
        return false;
    }
    if (requested) {
        PendingOpenChat::Instance().Set(memberId);
    }
    return true;
}

bool LogEnabled() {
    return logEnabled;
}
