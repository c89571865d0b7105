/*
 * Keeps one unsent draft per peer jid. Keep stores or erases it, and Take moves it out and erases
 * it, so each draft comes back only once.
 */
#include "controllers/ChatDrafts.h"

#include "controllers/ChatWindowRules.h"

void ChatDrafts::Keep(const std::string& jid, const std::string& text) {
    if (text.empty()) {
        drafts_.erase(jid);
    } else {
        // The cut counts sent bytes, so a later send of this draft is never cut again.
        drafts_[jid] = text.substr(0, FitTypedText(text, kMaxChatTextBytes).length);
    }
}

std::string ChatDrafts::Take(const std::string& jid) {
    const auto found = drafts_.find(jid);
    if (found == drafts_.end()) {
        return {};
    }
    std::string text = std::move(found->second);
    drafts_.erase(found);
    return text;
}
