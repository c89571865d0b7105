/*
 * Makes each conversation's view as a CMessageDlg over its jid, the requests and the factory's
 * hooks.
 */
#include "ui/ChatViewFactory.h"

std::unique_ptr<IChatView> ChatViewFactory::CreateChatView(const ChatWindowInit& init,
                                                           IChatRequests& requests) {
    return std::make_unique<CMessageDlg>(init.jid, requests, hooks_);
}
