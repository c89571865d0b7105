#pragma once
// The pipeline's notice pop-ups (GUI thread): each notice gets a CBroadcastDlg of its own
// in the same corner, the newest on top, and the window that was active before keeps the
// keyboard. Pop-ups still open when this goes are closed with it.
#include <QPointer>
#include <string>
#include <vector>

#include "controllers/windows/INoticePopupFactory.h"
#include "ui/CBroadcastDlg.h"

class NoticePopups : public INoticePopupFactory {
public:
    explicit NoticePopups(NoticePopupHooks hooks = NoticePopupHooks::Process());
    ~NoticePopups() override;
    NoticePopups(const NoticePopups&) = delete;
    NoticePopups& operator=(const NoticePopups&) = delete;

    void ShowNotice(const std::string& html) override;

    // The pop-ups that are open, oldest first.
    std::vector<CBroadcastDlg*> Open() const;

private:
    NoticePopupHooks hooks_;
    std::vector<QPointer<CBroadcastDlg>> popups_;
};
