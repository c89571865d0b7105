#pragma once
// The chat windows of one member's side in a test or benchmark that plays two members in
// one process: conversations over that side's settings, block list, queue, store and
// filter with the real site calls, no browser and no one-second timer; every window made
// is kept in `made`. Attach makes them the ones the side's pipeline delivers to, until they
// go.
#include <vector>

#include "controllers/Conversations.h"
#include "controllers/tests/PipelineHarness.h"
#include "ui/chat/ChatViewFactory.h"

class ChatSideWindows : public IChatViewFactory {
public:
    explicit ChatSideWindows(PipelineHarness& side, const std::string& memberId = {})
        : side_(side), chats_(side.contacts, Context(side)), views_(ViewHooks(side)) {
        chats_.SetViews(this);
        MyProfile own;
        own.uid = memberId;
        own.name = memberId;
        chats_.SetOwnProfile(own);
    }
    // The side's pipeline, which outlives these, goes back to its stand-ins.
    ~ChatSideWindows() override {
        if (side_.pipeline->Context().conversations == &chats_) {
            side_.pipeline->Context().conversations = &side_.conversations;
        }
    }

    void Attach() { side_.pipeline->Context().conversations = &chats_; }
    Conversations& Chats() { return chats_; }
    std::unique_ptr<IChatView> CreateChatView(const ChatWindowInit& init,
                                              IChatRequests& requests) override {
        auto view = views_.CreateChatView(init, requests);
        made.push_back(static_cast<CMessageDlg*>(view.get()));
        return view;
    }

    std::vector<CMessageDlg*> made;

private:
    static ChatContext Context(PipelineHarness& side) {
        ChatContext context = ChatContext::Site();
        context.settings = &side.settings;
        context.blockList = &side.blockList;
        context.queue = &side.queue;
        context.store = &side.store;
        context.filter = &side.pipeline->Context().filter;
        context.openUrl = [](const std::string&) {};
        context.makeRead = [&side](const std::string& uid) { side.pipeline->RequestMarkRead(uid); };
        return context;
    }
    static ChatViewHooks ViewHooks(PipelineHarness& side) {
        ChatViewHooks hooks;
        hooks.settings = &side.settings;
        hooks.view = {{}, LUMORA_SOURCE_DIR "/dist/emoticon/"};
        hooks.runTimer = false;
        return hooks;
    }

    PipelineHarness& side_;
    Conversations chats_;
    ChatViewFactory views_;
};
