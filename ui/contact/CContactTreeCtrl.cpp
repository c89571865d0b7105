/*
 * Adds contact rows through InsertRow and checks whether a row already exists.
 */
#include "ui/contact/CContactTreeCtrl.h"

#include <algorithm>

void CContactTreeCtrl::AddRow(const std::string& jid, const std::string& text,
                              const std::string& groupLabel) {
    InsertRow(jid, text, groupLabel, false);
}

// A row matches only when both jid and group label match.
bool CContactTreeCtrl::FindRow(const std::string& jid, const std::string& groupLabel) const {
    return std::any_of(Rows().begin(), Rows().end(), [&](const ContactRow& row) {
        return row.jid == jid && row.groupLabel == groupLabel;
    });
}
