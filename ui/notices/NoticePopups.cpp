#include "ui/notices/NoticePopups.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include "common/Jid.h"
#include "settings/AppSettings.h"
#include "ui/controls/QtText.h"
#include "ui/notices/DesktopNotifications.h"

namespace {

const QString kNoticeTitle = QStringLiteral("Veloria网桌面 消息提示");
// The summary notification replaces itself instead of stacking up, and so does the alert
// of each conversation: a burst of mail is one notification per sender.
const QString kSummaryKey = QStringLiteral("summary");

// The notice's text without its markup; the service gets no HTML from the site.
QString PlainText(const std::string& html) {
    return QTextDocumentFragment::fromHtml(ToQt(html)).toPlainText().trimmed();
}

// The first web address the notice links to; the browser opens nothing else from it.
QString FirstWebLink(const std::string& html) {
    static const QRegularExpression href(QStringLiteral(R"(href\s*=\s*["']?(https?://[^"'\s>]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    return href.match(ToQt(html)).captured(1);
}

QString WaitingText(int waiting) {
    return QStringLiteral("还有 %1 条消息提示").arg(waiting);
}

}  // namespace

bool NoticesBySystem(const AppSettings& settings, bool placesWindows) {
    return settings.sysNotify < 0 ? !placesWindows : settings.sysNotify != 0;
}

NoticePopups::NoticePopups(NoticePopupHooks hooks, NoticeDesktop desktop)
    : hooks_(std::move(hooks)), desktop_(std::move(desktop)) {}

NoticePopups::~NoticePopups() {
    for (const QPointer<CBroadcastDlg>& popup : popups_) {
        delete popup.data();
    }
    delete summary_.data();
}

bool NoticePopups::ByDesktop() const {
    return desktop_.notifications != nullptr && desktop_.notifications->Available() &&
           desktop_.settings != nullptr &&
           NoticesBySystem(*desktop_.settings, desktop_.placesWindows);
}

int NoticePopups::NoticesUp() {
    std::erase_if(popups_, [](const QPointer<CBroadcastDlg>& popup) { return popup.isNull(); });
    return static_cast<int>(popups_.size()) + desktopNotices_;
}

bool NoticePopups::ShowNotice(const std::string& html, std::function<void()> unshown) {
    if (NoticesUp() >= kMaxNotices) {
        Summarise();
        return false;
    }
    if (ByDesktop() && ShowByDesktop(html, std::move(unshown))) {
        return true;
    }
    return desktop_.placesWindows && ShowInPopup(html);
}

CBroadcastDlg* NoticePopups::MakePopup(const NoticePopupHooks& hooks) {
    QWidget* foreground = QApplication::activeWindow();
    auto* popup = new CBroadcastDlg(hooks);
    popup->show();
    popup->raise();
    // Where showing a window activates it anyway, the member's window gets it back.
    if (foreground != nullptr) {
        foreground->activateWindow();
    }
    return popup;
}

bool NoticePopups::ShowInPopup(const std::string& html) {
    CBroadcastDlg* popup = MakePopup(hooks_);
    popups_.emplace_back(popup);
    popup->SetText(html);
    return true;
}

bool NoticePopups::ShowByDesktop(const std::string& html, std::function<void()> unshown) {
    std::function<void()> view;
    const QString link = FirstWebLink(html);
    if (!link.isEmpty() && hooks_.view.openUrl) {
        view = [open = hooks_.view.openUrl, address = link.toStdString()] { open(address); };
    }
    const bool sent = desktop_.notifications->Show(
        {kNoticeTitle, PlainText(html), std::move(view),
         WhileAlive([this, html, unshown = std::move(unshown)](bool shown) {
             --desktopNotices_;
             if (!shown) {
                 ShowUntaken(html, unshown);
             }
         })});
    desktopNotices_ += sent ? 1 : 0;
    return sent;
}

// It held its place among the notices up, which the pop-up now takes.
void NoticePopups::ShowUntaken(const std::string& html, const std::function<void()>& unshown) {
    if (desktop_.placesWindows) {
        ShowInPopup(html);
    } else if (unshown) {
        unshown();
    }
}

// The notice itself waits in the message box (the caller puts it there); this only tells
// the member how many wait.
void NoticePopups::Summarise() {
    ++waiting_;
    const QString text = WaitingText(waiting_);
    if (ByDesktop() &&
        desktop_.notifications->Show({kNoticeTitle, text, desktop_.openMessageBox,
                                      WhileAlive([this](bool shown) { SummaryClosed(shown); }),
                                      kSummaryKey})) {
        return;
    }
    if (desktop_.placesWindows) {
        SummariseInPopup(text);
    }
}

// A summary the desktop's service did not take still tells of the notices that wait,
// where a pop-up can be placed.
void NoticePopups::SummaryClosed(bool shown) {
    if (!shown && desktop_.placesWindows) {
        SummariseInPopup(WaitingText(waiting_));
        return;
    }
    waiting_ = 0;
}

void NoticePopups::SummariseInPopup(const QString& text) {
    if (summary_.isNull()) {
        NoticePopupHooks hooks = hooks_;
        // Its one link opens the message box, not the browser.
        hooks.view.appCommand = [open = desktop_.openMessageBox](const std::string& command) {
            if (command == "messagebox" && open) {
                open();
            }
        };
        summary_ = MakePopup(hooks);
        QObject::connect(summary_.data(), &QObject::destroyed, [this] { waiting_ = 0; });
    }
    summary_->SetText(FromQt(QStringLiteral("<p><a href=\"app:messagebox\">%1</a></p>").arg(text)));
}

void NoticePopups::AlertChat(const std::string& peerJid, const std::string& name,
                             const std::string& text) {
    if (desktop_.notifications == nullptr || desktop_.settings == nullptr ||
        desktop_.settings->chatNotify == 0) {
        return;
    }
    const std::string memberId = UserPart(peerJid);
    std::function<void()> view;
    if (desktop_.openChat) {
        view = [open = desktop_.openChat, memberId] { open(memberId); };
    }
    desktop_.notifications->Show({ToQt(name.empty() ? memberId : name),
                                  PlainText(text),
                                  std::move(view),
                                  {},
                                  QStringLiteral("chat:") + ToQt(memberId)});
}

// The desktop's service may close a notification after this is gone.
std::function<void(bool)> NoticePopups::WhileAlive(std::function<void(bool)> call) const {
    return [alive = std::weak_ptr<int>(alive_), call = std::move(call)](bool shown) {
        if (alive.lock()) {
            call(shown);
        }
    };
}

std::vector<CBroadcastDlg*> NoticePopups::Open() const {
    std::vector<CBroadcastDlg*> open;
    for (const QPointer<CBroadcastDlg>& popup : popups_) {
        if (!popup.isNull()) {
            open.push_back(popup.data());
        }
    }
    return open;
}
