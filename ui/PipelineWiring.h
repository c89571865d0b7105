#pragma once
// Connects the process-wide received-message pipeline to the running program: the IM
// session hands it the site's stanzas, and its window parts are the main window (unread
// count, flashing, boss-key state and its end, recent chats through the contact panel),
// the message box, the notice pop-ups with the desktop's notifications, and the GUI
// thread's event loop (the chat windows' factory is the client parts'). Undone when
// destroyed, before the window, the box and the session go.
#include <QMetaObject>
#include <string>

#include "controllers/windows/IChatActivityTarget.h"
#include "ui/NoticePopups.h"

class CIM;
class CMainDlg;
class IMessageBoxWnd;
class MessagePipeline;

class PipelineWiring : public IChatActivityTarget {
public:
    PipelineWiring(CMainDlg& window, CIM& im, MessagePipeline& pipeline, IMessageBoxWnd& messageBox,
                   NoticeDesktop desktop = {});
    ~PipelineWiring() override;
    PipelineWiring(const PipelineWiring&) = delete;
    PipelineWiring& operator=(const PipelineWiring&) = delete;

    void PostChatActivity(const std::string& jid) override;

private:
    CMainDlg& window_;
    CIM& im_;
    MessagePipeline& pipeline_;
    NoticePopups notices_;
    QMetaObject::Connection unhidden_;
};
