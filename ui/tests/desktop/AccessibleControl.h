#pragma once
// What a screen reader finds of the client: the objects of its windows on the desktop's
// accessibility bus, as ui/tests/desktop/atspi_walk.py reads them (python3-pyatspi).
#include <string>
#include <vector>

struct AccessibleControl {
    std::string window;  // the title of its window
    std::string role;    // AT-SPI's role name ("push button", "text", …)
    std::string name;
    std::string description;
    bool focusable = false;
    bool focused = false;

    // Takes the keyboard, so a screen reader names it when the member reaches it. The items
    // of lists and tab bars are named by their own text.
    bool Reachable() const;

    // The showing objects of the program's windows once a window whose title holds each of
    // `windows` is there; empty (with *error) when the walk failed.
    static std::vector<AccessibleControl> Walk(const std::string& busAddress,
                                               const std::vector<std::string>& windows,
                                               std::string* error);
};
