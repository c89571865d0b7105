#pragma once
// Makes the windows of the session's conversations, each with the same hooks.
#include <memory>

#include "controllers/windows/IChatViewFactory.h"
#include "ui/CMessageDlg.h"

class ChatViewFactory : public IChatViewFactory {
public:
    explicit ChatViewFactory(ChatViewHooks hooks) : hooks_(std::move(hooks)) {}

    std::unique_ptr<IChatView> CreateChatView(const ChatWindowInit& init,
                                              IChatRequests& requests) override;

private:
    ChatViewHooks hooks_;
};
