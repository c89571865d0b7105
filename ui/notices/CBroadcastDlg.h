#pragma once
// A notice of the site in a small window of its own at the bottom-right corner of the
// screen: always on top, no taskbar button, shown without taking the keyboard focus. It
// closes itself when its time is up, on its close box, or at once after a followed link
// (which the view opens in the member's browser), and then frees itself.
#include <QRect>
#include <QWidget>
#include <functional>
#include <string>

#include "ui/controls/CFixHtmlView.h"

class CHtmlCtrl;

struct NoticePopupHooks {
    HtmlViewHooks view;
    // The screen area that the desktop's panels leave free.
    std::function<QRect()> availableArea;
    int lifetimeMs = 60000;

    // The platform's browser, the emoticon folder and the primary screen.
    static NoticePopupHooks Process();
};

class CBroadcastDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogId = 170;

    explicit CBroadcastDlg(const NoticePopupHooks& hooks);

    // Shows html as the notice's page.
    void SetText(const std::string& html);
    // Where a window of the frame size sits: flush with the right edge of the free area,
    // 2 pixels above its bottom edge.
    static QPoint CornerFor(const QRect& available, const QSize& frame);

    CHtmlCtrl* View() const { return view_; }

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void PostCloseSelf();
    void PlaceInCorner();

    std::function<QRect()> availableArea_;
    CHtmlCtrl* view_;
};
