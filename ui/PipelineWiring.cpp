/*
 * Fills the pipeline's context with the window side on construction and empties it in the
 * destructor. The constructor sets GUI posting, the window pointers and the boss-key query first,
 * and only then points the IM session's intake at the pipeline. The destructor cuts the intake and
 * the unhidden connection first, logs the pipeline out, and only then clears the pointers, so no
 * stanza arrives to find them null.
 */
#include "ui/PipelineWiring.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "controllers/MessagePipeline.h"
#include "im/CIM.h"
#include "ui/CMainDlg.h"

PipelineWiring::PipelineWiring(CMainDlg& window, CIM& im, MessagePipeline& pipeline,
                               IMessageBoxWnd& messageBox, NoticeDesktop desktop)
    : window_(window),
      im_(im),
      pipeline_(pipeline),
      notices_(NoticePopupHooks::Process(), std::move(desktop)) {
    PipelineContext& context = pipeline_.Context();
    context.runOnGuiThread = [](std::function<void()> call) {
        // Queued on qApp, the call runs later on the GUI thread, whichever thread posts it.
        QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    };
    context.mainWnd = &window_;
    context.chatActivity = this;
    context.messageBox = &messageBox;
    context.notices = &notices_;
    // The same pop-up owner serves as both the notice sink and the chat-alert sink.
    context.chatAlerts = &notices_;
    context.bossKeyHidden = [&window] { return window.BossKeyHidden(); };
    unhidden_ =
        QObject::connect(&window_, &CMainDlg::unhidden, [this] { pipeline_.ClientShown(); });
    im_.SetMessageIntake(&pipeline_.Intake());
}

PipelineWiring::~PipelineWiring() {
    im_.SetMessageIntake(nullptr);
    QObject::disconnect(unhidden_);
    pipeline_.Logout();
    PipelineContext& context = pipeline_.Context();
    context.mainWnd = nullptr;
    context.chatActivity = nullptr;
    context.messageBox = nullptr;
    context.notices = nullptr;
    context.chatAlerts = nullptr;
    context.bossKeyHidden = nullptr;
    context.runOnGuiThread = nullptr;
}

void PipelineWiring::PostChatActivity(const std::string& jid) {
    window_.PostChatActivity(jid);
}
