#pragma once
// What one counters poll answer carries. A node the answer lacks leaves the value it
// feeds unchanged, so each value is optional.
#include <optional>
#include <string>
#include <string_view>

#include "web/SiteCounters.h"

class CountersDocument {
public:
    // The answer as sent (UTF-8 XML); nullopt when it is not a well-formed document.
    static std::optional<CountersDocument> Parse(std::string_view utf8);

    // Writes every value the answer carried into the counters.
    void ApplyTo(SiteCounters& counters) const;
    // The text of "//data/block_users" (comma-separated user ids), when present.
    const std::optional<std::string>& BlockUsers() const { return blockUsers_; }

private:
    std::optional<int> unreadMail_;
    std::optional<int> winks_;
    std::optional<int> cart_;
    std::optional<int> visitors_;
    std::optional<std::string> moodText_;
    std::optional<int> rosterUpdate_;
    std::optional<int> level_;
    std::optional<std::string> blockUsers_;
    std::optional<int> tasks_;
};
