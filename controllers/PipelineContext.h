#pragma once
// What the received-message pipeline works with: the process-wide parts by default, fakes
// in tests. The window pointers are set by the windows before the first login; a null
// window is simply not called.
#include <cstdint>
#include <functional>

#include "chat/ContentFilter.h"
#include "web/IRecvMessageObserver.h"
#include "web/ObserverSink.h"

class AppSettings;
class CBlockUsersManage;
class ContactList;
class IChatActivityTarget;
class IChatAlert;
class IChatWndFactory;
class IMainWnd;
class IMessageBoxWnd;
class INoticePopupFactory;
class ReceivedNotesWriter;
class UnreadQueue;

struct PipelineContext {
    UnreadQueue* queue = nullptr;
    const AppSettings* settings = nullptr;
    CBlockUsersManage* blockList = nullptr;
    // Where fetched notes go into the history; it keeps those the store cannot take yet.
    ReceivedNotesWriter* notes = nullptr;
    ContactList* contacts = nullptr;
    // The words of "filter.dat", masked in received member text; loaded at start-up.
    ContentFilter filter;

    IMainWnd* mainWnd = nullptr;
    IChatActivityTarget* chatActivity = nullptr;
    IMessageBoxWnd* messageBox = nullptr;
    IChatWndFactory* ownChatWindows = nullptr;
    INoticePopupFactory* notices = nullptr;
    IChatAlert* chatAlerts = nullptr;
    // The boss key has hidden the client.
    std::function<bool()> bossKeyHidden;

    // Starts one mail fetch on a worker thread (offline messages while firstFetchDone is 0).
    std::function<void(int firstFetchDone, ObserverSinkPtr<IRecvMessageObserver> sink)> fetchMail;
    // Schedules a call on the GUI thread, which hosts the message-processing loop.
    std::function<void(std::function<void()>)> runOnGuiThread;
    // Seconds since 1970-01-01 UTC.
    std::function<std::int64_t()> now;

    // The process-wide parts, the site's mail fetch and the system clock; no windows.
    static PipelineContext Process();
};
