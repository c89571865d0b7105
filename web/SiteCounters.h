#pragma once
// The site's counters as the last poll left them. One process-wide record: the poll
// thread writes it, the windows read copies.
#include <functional>
#include <string>

struct SiteCounters {
    int unreadMail = 0;
    int tasks = 0;
    int winks = 0;
    int cart = 0;
    int visitors = 0;
    // The member's current mood text, ANSI code page.
    std::string moodText;
    int rosterUpdate = 0;
    int level = 0;

    static SiteCounters Current();
    // Back to zero and empty (at login and logout).
    static void Reset();
    // Changes the record in one step, so readers never see half of a poll.
    static void Update(const std::function<void(SiteCounters&)>& change);
};
