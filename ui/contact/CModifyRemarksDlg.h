#pragma once
// The remark name of a contact: shows the current one and gives the new one (empty means
// the contact has no remark). A name that starts with a space is refused.
#include <QDialog>
#include <string>

class QLineEdit;

class CModifyRemarksDlg : public QDialog {
    Q_OBJECT
public:
    // current: the remark so far, in the program's 8-bit text.
    CModifyRemarksDlg(QWidget* parent, const std::string& current);

    void Confirm();
    const std::string& NewRemark() const { return newRemark_; }

private:
    QLineEdit* edit_;
    std::string newRemark_;
};
