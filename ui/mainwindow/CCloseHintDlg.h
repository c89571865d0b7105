#pragma once
// The close question: hide to the tray or exit, and whether to ask again. The choice goes
// into CloseMode and CloseHint of the settings record.
#include <QDialog>

class AppSettings;
class QCheckBox;
class QRadioButton;

class CCloseHintDlg : public QDialog {
    Q_OBJECT
public:
    CCloseHintDlg(QWidget* parent, AppSettings& settings);

    // "确定": stores the choice and closes with OK when one of the two is selected.
    void Confirm();

protected:
    // Enter does nothing: only "确定" confirms.
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppSettings& settings_;
    QRadioButton* minimise_;
    QRadioButton* exit_;
    QCheckBox* noHint_;
};
