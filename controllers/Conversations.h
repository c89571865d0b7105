#pragma once
// Every conversation of the login, one per member (jid), a contact's or a stranger's: made
// when mail arrives or the member asks for it, each a ChatController with the session's parts
// and a window from the views' factory. It keeps a conversation until the member closes its
// window (then ReleaseClosed frees it), the member leaves the contact list, or the login
// ends. GUI thread, except the contact list's changes and the own profile (any thread).
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "controllers/ChatController.h"
#include "controllers/QueuedMessage.h"
#include "controllers/windows/IChatWnd.h"
#include "controllers/windows/IChatWndFactory.h"

class ContactList;
class IChatViewFactory;

class Conversations {
public:
    // The session's: controllers with base's parts and views from SetViews. Both
    // constructors follow the list's changes until the conversations go.
    Conversations(ContactList& contacts, ChatContext base);
    // Conversations that make makes (stand-ins in tests).
    Conversations(ContactList& contacts, IChatWndFactory& make);
    ~Conversations();
    Conversations(const Conversations&) = delete;
    Conversations& operator=(const Conversations&) = delete;

    // Null: no windows, so no new conversations.
    void SetViews(IChatViewFactory* views) { views_ = views; }

    // The member's conversation with a live window: the one open, or a new one with the
    // contact's details (a stranger's address stands in for them); null when none can be
    // made.
    IChatWnd* Open(const std::string& jid, bool allowed = true);
    // A received message into its sender's conversation, opened if need be, which flashes
    // and comes to the front; false when no conversation could take it.
    bool Deliver(const QueuedMessage& message);
    // The member's conversation comes to the front, restored; one is made for a contact
    // only, since the lists ask for members they show.
    void Focus(const std::string& jid, bool allowed);

    bool IsOpen(const std::string& jid) const;
    bool IsActive(const std::string& jid) const;
    // The conversations whose window is open.
    size_t OpenCount() const;

    // Frees the conversations whose window the member closed.
    void ReleaseClosed();
    // Ends the conversations with members who are not in the contact list.
    void CloseStrangers();
    void CloseAll();

    // The member's own profile as the contact panel last read it. Any thread.
    void SetOwnProfile(const MyProfile& profile);
    MyProfile OwnProfile() const;

private:
    using Ends = std::function<bool(const std::string& jid, const IChatWnd& chat)>;

    std::unique_ptr<IChatWnd> Make(const ChatWindowInit& init);
    std::unique_ptr<IChatWnd> MakeController(const ChatWindowInit& init);
    // Takes the conversations that end out under the lock, and closes them outside it.
    void CloseWhere(const Ends& ends);
    void FollowContacts();
    // Calls change on the member's conversation, if any.
    void WithChat(const std::string& jid, const std::function<void(IChatWnd&)>& change);

    ContactList& contacts_;
    ChatContext base_;
    IChatWndFactory* make_ = nullptr;
    IChatViewFactory* views_ = nullptr;
    mutable std::mutex mutex_;  // the names change on the contact list's threads
    std::map<std::string, std::unique_ptr<IChatWnd>> chats_;
    mutable std::mutex profileMutex_;
    MyProfile profile_;
};
