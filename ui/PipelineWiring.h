#pragma once
// Connects the process-wide received-message pipeline to the running program: the IM
// session hands it the site's stanzas, and its window parts are the main window (unread
// count, flashing, boss-key state), the contact panel (recent chats, message box) and the
// GUI thread's event loop. Until chat windows and notice pop-ups exist, what they would
// show waits in the message box. Undone when destroyed, before the window and session go.
#include <string>

#include "controllers/windows/IChatActivityTarget.h"
#include "controllers/windows/IMessageBoxWnd.h"

class CIM;
class CMainDlg;
class MessagePipeline;

class PipelineWiring : public IChatActivityTarget, public IMessageBoxWnd {
public:
    PipelineWiring(CMainDlg& window, CIM& im, MessagePipeline& pipeline);
    ~PipelineWiring() override;
    PipelineWiring(const PipelineWiring&) = delete;
    PipelineWiring& operator=(const PipelineWiring&) = delete;

    void PostChatActivity(const std::string& jid) override;
    int ForwardToMessageBox(const QueuedMessage& message) override;

private:
    CMainDlg& window_;
    CIM& im_;
    MessagePipeline& pipeline_;
};
