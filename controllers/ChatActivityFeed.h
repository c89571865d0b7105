#pragma once
// Chat activity (mail arrived, a message sent) on its way to the contact panel's recent
// chats, which move the peer up. Any thread posts; the panel hears of it on the GUI thread.
// A burst of 2,000 mails is one call per member there, not 2,000: the peers wait in a list
// that one scheduled call takes, each moved up once, in the order of its latest activity
// (which leaves the list as 2,000 moves would).
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "controllers/windows/IChatActivityTarget.h"

class ChatActivityFeed : public IChatActivityTarget {
public:
    using GuiPoster = std::function<void(std::function<void()>)>;
    using PeerHandler = std::function<void(const std::string& jid)>;

    // Where the scheduled call goes; none, and activity is dropped. GUI thread.
    void SetGuiPoster(GuiPoster post);
    // What moves a peer up; none while there is no panel. GUI thread.
    void SetPeerHandler(PeerHandler handler);

    void PostChatActivity(const std::string& jid) override;

private:
    void MovePeersUp();

    std::mutex mutex_;
    GuiPoster post_;
    std::vector<std::string> peers_;
    bool scheduled_ = false;
    PeerHandler handler_;  // GUI thread
};
