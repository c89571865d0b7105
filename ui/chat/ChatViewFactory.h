#pragma once
// Makes the windows of the session's conversations, each with the same hooks. Where the
// client places its windows, a new one cascades from the open ones (ChatWindowPlacement.h).
#include <QPointer>
#include <memory>
#include <vector>

#include "controllers/windows/IChatViewFactory.h"
#include "ui/chat/CMessageDlg.h"

class ChatViewFactory : public IChatViewFactory {
public:
    explicit ChatViewFactory(ChatViewHooks hooks);

    std::unique_ptr<IChatView> CreateChatView(const ChatWindowInit& init,
                                              IChatRequests& requests) override;
    // Off where the desktop places windows itself (Wayland); on by default elsewhere.
    void SetPlacesWindows(bool places) { placesWindows_ = places; }
    const ChatViewHooks& Hooks() const { return hooks_; }

private:
    void Place(CMessageDlg& window);

    ChatViewHooks hooks_;
    bool placesWindows_;
    // The windows made, oldest first; closed and deleted ones are skipped.
    std::vector<QPointer<CMessageDlg>> made_;
};
