#pragma once
// Makes the session's conversations for the contact list and the pipeline's own list: a
// controller with the session's parts and a window from the views' factory, which the
// windows hand in once they are there.
#include <memory>
#include <mutex>

#include "controllers/ChatController.h"
#include "controllers/windows/IChatWndFactory.h"

class IChatViewFactory;

class ChatControllerFactory : public IChatWndFactory {
public:
    explicit ChatControllerFactory(ChatContext base);

    // Null: no windows, no conversations (CreateChatWindow gives null).
    void SetViews(IChatViewFactory* views) { views_ = views; }
    std::unique_ptr<IChatWnd> CreateChatWindow(const ChatWindowInit& init) override;
    // The member's own profile as the contact panel last read it. Any thread.
    void SetOwnProfile(const MyProfile& profile);
    MyProfile OwnProfile() const;

private:
    ChatContext base_;
    IChatViewFactory* views_ = nullptr;
    mutable std::mutex mutex_;
    MyProfile profile_;
};
