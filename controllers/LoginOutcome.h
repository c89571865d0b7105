#pragma once
// What a result of the IM session means: the change of panels, and what the login panel
// shows and does next (its status line, whether it logs in again by itself, the hint on the
// account edit, the settings' run mark).
#include <optional>
#include <string>

// What a result of the session means for the windows.
enum class LoginChange {
    LoggedIn,     // the contact panel replaces the login panel
    Reconnected,  // logged in already: the contact panel fills its lists again
    Lost,         // the login panel replaces the contact panel
    Failed,       // the login panel shows why
};

struct LoginOutcome {
    bool succeeded = false;
    // The status line's new text, in the program's 8-bit text; none: the line keeps what it
    // shows.
    std::optional<std::string> statusText;
    // The login panel's timer may log in again by itself.
    bool reconnects = true;
    // A wrong password: the hint for members whose account began on another site.
    bool accountHint = false;
    // [im] run: 1 while the member wants the session back after a failure.
    int runMark = 0;
};

// code: the connection codes of im/ErrorText.h (1 with success).
LoginOutcome LoginOutcomeFor(bool succeeded, int code);
