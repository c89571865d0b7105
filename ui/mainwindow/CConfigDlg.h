#pragma once
// The system settings: start with the desktop, pop-ups, online notes, sounds and their
// files, the boss key and the send key. Check boxes take effect at once; "确定" stores
// the boss key and saves the settings.
#include <QDialog>

#include "ui/app/UiContext.h"

class QLineEdit;

class CConfigDlg : public QDialog {
    Q_OBJECT
public:
    CConfigDlg(QWidget* parent, const UiContext& context);

    unsigned CapturedHotKey() const { return captured_; }
    void Confirm();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void CaptureHotKey(int key, Qt::KeyboardModifiers modifiers);
    void ChooseSoundFile(std::string& file, QLineEdit* edit);

    UiContext context_;
    AppSettings& settings_;
    unsigned captured_ = 0;
    // The last value with a key in it: what stays when the member only passes through.
    unsigned lastWithKey_ = 0;
    QLineEdit* hotKeyEdit_ = nullptr;
};
