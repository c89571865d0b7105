#include "ui/notices/CBroadcastDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "controllers/windows/WindowMessages.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/WindowMessageEvent.h"

namespace {

constexpr int kBottomGap = 2;
constexpr Qt::WindowFlags kWindowFlags = Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

NoticePopupHooks NoticePopupHooks::Process() {
    NoticePopupHooks hooks;
    hooks.view = HtmlViewHooks::Process();
    hooks.availableArea = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen != nullptr ? screen->availableGeometry() : QRect();
    };
    return hooks;
}

CBroadcastDlg::CBroadcastDlg(const NoticePopupHooks& hooks)
    : QWidget(nullptr, kWindowFlags),
      availableArea_(hooks.availableArea),
      view_(new CHtmlCtrl(hooks.view)) {
    setObjectName(QString::number(kDialogId));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Veloria网桌面 消息提示"));
    setFixedSize(DluSize(162, 55));
    MakeControl<QLabel>(this, CFixHtmlView::kPlaceholderId, QRect(0, 0, 158, 55),
                        QStringLiteral("静态"));
    view_->CreateInPlace(this);
    PlaceInCorner();
    startTimer(hooks.lifetimeMs);
}

void CBroadcastDlg::SetText(const std::string& html) {
    view_->SetContent(html);
}

QPoint CBroadcastDlg::CornerFor(const QRect& available, const QSize& frame) {
    return {available.x() + available.width() - frame.width(),
            available.y() + available.height() - frame.height() - kBottomGap};
}

// The frame's size is known once the window exists, so the place is taken again when
// it is shown.
void CBroadcastDlg::PlaceInCorner() {
    if (availableArea_) {
        move(CornerFor(availableArea_(), frameGeometry().size()));
    }
}

void CBroadcastDlg::PostCloseSelf() {
    WindowMessageEvent::Post(this, UM_CLOSE_SELF);
}

bool CBroadcastDlg::event(QEvent* event) {
    if (event->type() != WindowMessageEvent::Type()) {
        return QWidget::event(event);
    }
    switch (static_cast<WindowMessageEvent*>(event)->Message()) {
        case UM_LINK_FOLLOWED:
            PostCloseSelf();
            break;
        case UM_CLOSE_SELF:
            hide();
            deleteLater();
            break;
        default:
            break;
    }
    return true;
}

void CBroadcastDlg::timerEvent(QTimerEvent*) {
    PostCloseSelf();
}

void CBroadcastDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    PostCloseSelf();
}

void CBroadcastDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PlaceInCorner();
}
