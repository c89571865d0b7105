#include "ui/app/IdleWarmUp.h"

#include <QImage>
#include <QTimer>

#include "chat/ChatHtml.h"
#include "common/TextConv.h"
#include "controllers/windows/IChatRequests.h"
#include "platform/HeapRelease.h"
#include "ui/controls/CHtmlCtrlEx.h"

namespace {

// The rehearsal window is never shown, so no member can act in it.
class NoRequests : public IChatRequests {
public:
    bool Send(const std::string&) override { return false; }
    void Block() override {}
    void OpenProfile() override {}
    void OpenReport() override {}
    void OpenHistory() override {}
    void Tick() override {}
    void Settled() override {}
    void Closed(const std::string&) override {}
};

// Lines as a conversation's recent ones look: Chinese, Latin letters and digits, a link
// style and an emoticon, so each font face and picture reader they need is loaded.
void FillLikeRecentLines(CMessageDlg& window) {
    const std::string header = Utf8ToAnsi("我 (2026-01-01 12:00:00)");
    for (const char* line : {"你好,周末有空一起喝咖啡吗? OK 123 /微笑", "好的，明天见！"}) {
        window.View()->AppendRecent(header, TextToChatHtml(Utf8ToAnsi(line)));
    }
    window.EndRecent();
}

}  // namespace

IdleWarmUp::IdleWarmUp(ChatViewHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)) {
    hooks_.runTimer = false;
}

void IdleWarmUp::PanelChanged(bool loggedIn) {
    if (!loggedIn || started_) {
        return;
    }
    started_ = true;
    // Behind what the login itself queued: the contact panel is drawn first.
    QTimer::singleShot(0, this, &IdleWarmUp::Rehearse);
}

void IdleWarmUp::Rehearse() {
    NoRequests requests;
    {
        CMessageDlg window(std::string(), requests, hooks_);
        FillLikeRecentLines(window);
        QImage canvas(window.size(), QImage::Format_ARGB32_Premultiplied);
        window.render(&canvas);
    }
    // The login's burst of work is over and the rehearsal window is gone: what they freed
    // goes back to the system instead of staying with the idle client.
    ReleaseFreeHeap();
    emit warmed();
}
