#include "controllers/LoginOutcome.h"

#include "im/ErrorText.h"

namespace {

// Codes after which the panel does not reconnect by itself and keeps the status line.
bool EndsQuietly(int code) {
    return code == 3 || code == kConnAuthenticationFailed || code == kConnUserDisconnected;
}

}  // namespace

LoginOutcome LoginOutcomeFor(bool succeeded, int code) {
    LoginOutcome outcome;
    outcome.succeeded = succeeded;
    if (succeeded) {
        outcome.statusText = std::string();
        return outcome;
    }
    // Two places logging in by themselves would take the account from each other forever:
    // the replaced one waits for its member, whatever StartAutoConnect says.
    outcome.reconnects = code != kConnReplaced;
    outcome.accountHint = code == kConnAuthenticationFailed;
    if (!EndsQuietly(code)) {
        outcome.statusText = ErrorText(code);
        outcome.runMark = outcome.reconnects ? 1 : 0;
    }
    return outcome;
}
