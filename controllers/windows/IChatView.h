#pragma once
// A chat window as the controller of its conversation drives it. GUI thread, except the
// calls marked "any thread", which hand their change to the window's thread and return
// without waiting (the contact list may call them with its lock held).
#include <memory>
#include <string>

#include "controllers/windows/IChatWindowState.h"

class HistoryController;

class IChatView : public IChatWindowState {
public:
    // Any thread.
    virtual void ShowTitle(const std::string& title) = 0;
    virtual void ShowLink(const std::string& description) = 0;
    virtual void PostRedLine(const std::string& html) = 0;
    // The headers of received messages that name the peer as `shown` name it `name` instead.
    virtual void RenameInHeaders(const std::string& shown, const std::string& name) = 0;

    // The conversation may go on: the input takes the focus and the one-second step runs;
    // once the events of the opening are handled the window reports Settled.
    virtual void StartConversation() = 0;
    virtual void AppendHtml(const std::string& html) = 0;
    virtual void AppendRedLine(const std::string& html) = 0;
    virtual void AppendMessage(const std::string& header, bool sent,
                               const std::string& bodyHtml) = 0;
    // A message of the stored history, shown greyed above the conversation, and the line
    // that ends them.
    virtual void AppendRecent(const std::string& header, const std::string& bodyHtml) = 0;
    virtual void EndRecent() = 0;
    // The input's text: a draft the member left in an earlier window with the peer.
    virtual void SetInput(const std::string& text) = 0;
    virtual void ClearInput() = 0;
    virtual void FocusInput() = 0;
    // Message boxes: the answer to a yes/no question, a notice to acknowledge.
    virtual bool Confirm(const std::string& text) = 0;
    virtual void Inform(const std::string& text) = 0;
    // The stored history with this peer beside the window.
    virtual void ShowHistory(const std::string& peerName, const std::string& ownName,
                             std::unique_ptr<HistoryController> history) = 0;
    // The window goes for good; the view frees itself once its events are done.
    virtual void Dispose() = 0;
};
