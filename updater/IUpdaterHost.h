#pragma once
// What the update logic needs from the program around it: the progress window, an error
// box, waiting and ending the process. The program implements it with Qt; tests with a
// recorder, so no test waits for real seconds and no test process ends.
#include <string>

// Posted to the progress window (wParam and lParam 0).
inline constexpr unsigned UM_UPDATE_STARTED = 2023;
inline constexpr unsigned UM_UPDATE_FINISHED = 2024;

class IUpdaterHost {
public:
    virtual ~IUpdaterHost() = default;
    // From any thread; does not wait for the window.
    virtual void PostToWindow(unsigned message) = 0;
    // A modal box without owner; returns when it is closed.
    virtual void ShowError(const std::string& caption, const std::string& text) = 0;
    virtual void Wait(int ms) = 0;
    // Ends the process at once; a test host records the code and returns.
    virtual void EndProcess(int code) = 0;
};
