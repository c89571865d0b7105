#pragma once
// Shows a notice of the site in a pop-up of its own (GUI thread): the pop-up is created
// with the desktop as parent, shown, given the HTML and brought forward, after which the
// window that had the foreground gets it back. Where the desktop has its own notification
// service and the member chose it, the notice goes there instead.
#include <functional>
#include <string>

class INoticePopupFactory {
public:
    virtual ~INoticePopupFactory() = default;
    // false when the notice cannot be shown now (too many are up, or the desktop allows
    // neither a pop-up of ours nor a notification): the caller keeps it in the message box.
    // A notice handed to the desktop's service counts as shown only once the service has
    // taken it; when it does not, and no pop-up can stand in, unshown runs later (GUI
    // thread) and the caller keeps the notice in the message box then.
    virtual bool ShowNotice(const std::string& html, std::function<void()> unshown) = 0;
};
