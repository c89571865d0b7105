#pragma once
// Makes the program's chat windows for the contact list and the pipeline's own list: each
// gets the same hooks, the pipeline's windows and content filter, and the member's own
// profile as the contact panel last read it.
#include <QPointer>
#include <memory>
#include <mutex>
#include <vector>

#include "controllers/windows/IChatWndFactory.h"
#include "ui/CMessageDlg.h"
#include "web/MyProfile.h"

struct PipelineContext;

class ChatWindowFactory : public IChatWndFactory {
public:
    // base: the hooks every window gets; the pipeline's windows and filter are read from
    // pipeline at each creation (they are set after this factory is made).
    ChatWindowFactory(ChatWindowHooks base, const PipelineContext* pipeline);

    // GUI thread. Where the client places its windows, the new one cascades from the open
    // ones (ChatWindowPlacement.h).
    std::unique_ptr<IChatWnd> CreateChatWindow(const ChatWindowInit& init) override;
    // Off where the desktop places windows itself (Wayland); on by default elsewhere.
    void SetPlacesWindows(bool places) { placesWindows_ = places; }
    // Any thread.
    void SetOwnProfile(const MyProfile& profile);
    MyProfile OwnProfile() const;

    // The site's calls, pages and counters; the parts of the process are the caller's.
    static ChatWindowHooks SiteHooks();

private:
    void Place(CMessageDlg& window);

    ChatWindowHooks base_;
    const PipelineContext* pipeline_;
    mutable std::mutex mutex_;
    MyProfile profile_;
    bool placesWindows_;
    // The windows made, oldest first; closed and deleted ones are skipped.
    std::vector<QPointer<CMessageDlg>> made_;
};
