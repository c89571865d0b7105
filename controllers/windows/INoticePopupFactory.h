#pragma once
// Shows a notice of the site in a pop-up of its own (GUI thread): the pop-up is created
// with the desktop as parent, shown, given the HTML and brought forward, after which the
// window that had the foreground gets it back. Where the desktop has its own notification
// service and the member chose it, the notice goes there instead.
#include <string>

class INoticePopupFactory {
public:
    virtual ~INoticePopupFactory() = default;
    // false when the notice cannot be shown now (too many are up, or the desktop allows
    // neither a pop-up of ours nor a notification): the caller keeps it in the message box.
    virtual bool ShowNotice(const std::string& html) = 0;
};
