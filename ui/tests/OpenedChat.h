#pragma once
// A conversation with its window, made as the session makes them, for the tests of the
// chat window: the test holds the controller, the controller the window.
#include <memory>

#include "controllers/ChatController.h"
#include "ui/chat/CMessageDlg.h"

struct OpenedChat {
    std::unique_ptr<ChatController> controller;
    CMessageDlg* window = nullptr;

    CMessageDlg* get() const { return window; }
    CMessageDlg* operator->() const { return window; }
    CMessageDlg& operator*() const { return *window; }
    ChatController& Chat() const { return *controller; }
};

inline OpenedChat OpenChat(const ChatWindowInit& init, ChatContext context, ChatViewHooks hooks) {
    OpenedChat opened;
    opened.controller = std::make_unique<ChatController>(init, std::move(context));
    auto view = std::make_unique<CMessageDlg>(init.jid, *opened.controller, std::move(hooks));
    opened.window = view.get();
    opened.controller->Open(std::move(view));
    return opened;
}
