#pragma once
// What the update logic needs from the program around it: the progress window, an error
// box, a question, waiting and ending the process. The program implements it with Qt; tests with a
// recorder, so no test waits for real seconds and no test process ends.
#include <string>

#include <cstdint>

// Posted to the progress window (lParam 0). UM_UPDATE_FINISHED's wParam tells whether the
// update went wrong, so the window does not report a failed update as done.
inline constexpr unsigned UM_UPDATE_STARTED = 2023;
inline constexpr unsigned UM_UPDATE_FINISHED = 2024;
inline constexpr uintptr_t kUpdateDone = 0;
inline constexpr uintptr_t kUpdateFailed = 1;

class IUpdaterHost {
public:
    virtual ~IUpdaterHost() = default;
    // From any thread; does not wait for the window.
    virtual void PostToWindow(unsigned message, uintptr_t wParam) = 0;
    // A modal box without owner and with one OK button; returns when it is closed.
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
    // A modal question with two buttons; true when the member chose the first. From any
    // thread; returns when it is answered.
    virtual bool Ask(const std::string& text, const std::string& yes, const std::string& no) = 0;
    // The progress window's bar (0–100; -1 shows activity only) and status line. From any
    // thread; does not wait for the window.
    virtual void ShowProgress(int percent, const std::string& status) = 0;
    virtual void Wait(int ms) = 0;
    // Ends the process at once; a test host records the code and returns.
    virtual void EndProcess(int code) = 0;
};
