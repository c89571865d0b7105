#pragma once
// Shows a notice of the site in a pop-up of its own (GUI thread): the pop-up is created
// with the desktop as parent, shown, given the HTML and brought forward, after which the
// window that had the foreground gets it back.
#include <string>

class INoticePopupFactory {
public:
    virtual ~INoticePopupFactory() = default;
    virtual void ShowNotice(const std::string& html) = 0;
};
