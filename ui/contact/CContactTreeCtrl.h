#pragma once
// The online-user list (1003) and the shopping cart (1006): members in the order they
// were added; one row per jid and group label.
#include "ui/contact/CMemberTreeCtrl.h"

class CContactTreeCtrl : public CMemberTreeCtrl {
    Q_OBJECT
public:
    using CMemberTreeCtrl::CMemberTreeCtrl;

    // Appends a row at the end; the caller checks FindRow first.
    void AddRow(const std::string& jid, const std::string& text, const std::string& groupLabel);
    using CMemberTreeCtrl::FindRow;
    bool FindRow(const std::string& jid, const std::string& groupLabel) const;
};
