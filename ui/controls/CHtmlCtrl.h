#pragma once
// The simple view of the notice pop-up: one HTML text on a light blue page. A followed
// link opens in the browser and the parent then gets UM_LINK_FOLLOWED.
#include <string>

#include "ui/controls/CFixHtmlView.h"

class CHtmlCtrl : public CFixHtmlView {
    Q_OBJECT
public:
    explicit CHtmlCtrl(HtmlViewHooks hooks = HtmlViewHooks::Process(), QWidget* parent = nullptr);

    // Takes the place of the dialog's control 1035, without a border.
    bool CreateInPlace(QWidget* dialog);
    // Shows html as the page's whole body.
    void SetContent(const std::string& html);

protected:
    void OnLinkOpened() override;
};
