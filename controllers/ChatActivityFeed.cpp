/*
 * Gathers peers under the mutex and keeps at most one GUI-thread call scheduled at a time. That
 * call swaps the list out and hands each distinct peer to the handler once, the peer with the
 * oldest latest activity first.
 */
#include "controllers/ChatActivityFeed.h"

#include <algorithm>

void ChatActivityFeed::SetGuiPoster(GuiPoster post) {
    std::lock_guard lock(mutex_);
    post_ = std::move(post);
    // A new poster starts with an empty list and no call pending, so a call still queued through
    // the old one finds nothing to move.
    peers_.clear();
    scheduled_ = false;
}

void ChatActivityFeed::SetPeerHandler(PeerHandler handler) {
    handler_ = std::move(handler);
}

void ChatActivityFeed::PostChatActivity(const std::string& jid) {
    GuiPoster post;
    {
        std::lock_guard lock(mutex_);
        if (!post_) {
            return;
        }
        peers_.push_back(jid);
        // While a call is pending, the peer only joins the list, and that call will take it.
        if (scheduled_) {
            return;
        }
        scheduled_ = true;
        post = post_;
    }
    // The task is posted outside the lock, so a poster that runs it at once can still lock the
    // mutex in MovePeersUp.
    post([this] { MovePeersUp(); });
}

void ChatActivityFeed::MovePeersUp() {
    std::vector<std::string> peers;
    {
        std::lock_guard lock(mutex_);
        peers.swap(peers_);
        scheduled_ = false;
    }
    std::vector<std::string> latestLast;
    // Walking backwards keeps only each peer's latest entry: A, B, A gives A, B, and calling in
    // reverse moves B and then A, so A ends up on top.
    for (auto peer = peers.rbegin(); peer != peers.rend(); ++peer) {
        if (std::find(latestLast.begin(), latestLast.end(), *peer) == latestLast.end()) {
            latestLast.push_back(*peer);
        }
    }
    for (auto peer = latestLast.rbegin(); peer != latestLast.rend() && handler_; ++peer) {
        handler_(*peer);
    }
}
