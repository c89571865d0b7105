#pragma once
// What the received-message pipeline works with: the session's parts in the program, fakes
// in tests. The window pointers are set when the windows attach to the session; a null
// window is simply not called.
#include <cstdint>
#include <functional>
#include <string>

#include "chat/ContentFilter.h"
#include "web/IRecvMessageObserver.h"
#include "web/ObserverSink.h"

class AppSettings;
class CBlockUsersManage;
class ContactList;
class Conversations;
class IChatActivityTarget;
class IChatAlert;
class IMainWnd;
class IMessageBoxWnd;
class INoticePopupFactory;
class PendingOpenChat;
class ReceivedNotesWriter;
class UnreadQueue;

// Where the pipeline's parts hand a received message to be queued and shown.
using EnqueueMessage = std::function<void(const std::string& from, const std::string& body,
                                          std::int64_t time, int type)>;

struct PipelineContext {
    UnreadQueue* queue = nullptr;
    const AppSettings* settings = nullptr;
    CBlockUsersManage* blockList = nullptr;
    // Where fetched notes go into the history; it keeps those the store cannot take yet.
    ReceivedNotesWriter* notes = nullptr;
    ContactList* contacts = nullptr;
    // Every conversation of the login, which the processing loop opens and fills.
    Conversations* conversations = nullptr;
    // The open-chat request that waits for the processing loop.
    PendingOpenChat* openChatRequest = nullptr;
    // The words of "filter.dat", masked in received member text; loaded at start-up.
    ContentFilter filter;

    IMainWnd* mainWnd = nullptr;
    IChatActivityTarget* chatActivity = nullptr;
    IMessageBoxWnd* messageBox = nullptr;
    INoticePopupFactory* notices = nullptr;
    IChatAlert* chatAlerts = nullptr;
    // The boss key has hidden the client.
    std::function<bool()> bossKeyHidden;

    // Starts one mail fetch on a worker thread (offline messages while firstFetchDone is 0).
    std::function<void(int firstFetchDone, ObserverSinkPtr<IRecvMessageObserver> sink)> fetchMail;
    // Marks a peer's mail read on the site (on a worker thread of its own).
    std::function<void(const std::string& uid)> makeRead;
    // Schedules a call on the GUI thread, which hosts the message-processing loop.
    std::function<void(std::function<void()>)> runOnGuiThread;
    // Seconds since 1970-01-01 UTC.
    std::function<std::int64_t()> now;
};
