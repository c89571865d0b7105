#pragma once
// Chat activity (mail arrived, a message sent) on its way to the contact panel, which moves
// the peer up in its recent chats. Any thread posts; the panel hears of it on the GUI thread.
// A burst of 2,000 mails is one call per member there, not 2,000: the peers wait in a list
// that one scheduled call takes, each moved up once, in the order of its latest activity
// (which leaves the list as 2,000 moves would).
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "controllers/windows/IChatActivityTarget.h"

class ContactPanelController;

class ChatActivityFeed : public IChatActivityTarget {
public:
    using GuiPoster = std::function<void(std::function<void()>)>;

    // Where the scheduled call goes; none, and activity is dropped. GUI thread.
    void SetGuiPoster(GuiPoster post);
    // The contact panel's controller that moves peers up; null while there is none.
    void SetPanel(ContactPanelController* panel);

    void PostChatActivity(const std::string& jid) override;

private:
    void MovePeersUp();

    std::mutex mutex_;
    GuiPoster post_;
    std::vector<std::string> peers_;
    bool scheduled_ = false;
    ContactPanelController* panel_ = nullptr;  // GUI thread
};
