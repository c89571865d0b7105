#pragma once
// The connection settings: whether and through which proxy the client connects. A proxy
// is accepted only after a test passed with exactly the values then in the fields.
#include <QDialog>

#include "settings/ProxySettings.h"
#include "ui/app/UiContext.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CConnConfDlg : public QDialog {
    Q_OBJECT
public:
    CConnConfDlg(QWidget* parent, const UiContext& context);

    void Test();
    void OnTestResult(bool passed);
    void Confirm();
    bool TestRunning() const { return testRunning_; }

private:
    // The fields as the test and "确定" read them (trimmed texts, the signed port).
    ProxySettings ReadFields() const;
    void EnableFields(bool on);

    UiContext context_;
    AppSettings& settings_;
    ProxySettings tested_;
    bool testPassed_ = false;
    bool testRunning_ = false;
    QCheckBox* useProxy_;
    QComboBox* type_;
    QLineEdit* server_;
    QLineEdit* port_;
    QLineEdit* user_;
    QLineEdit* password_;
    QPushButton* test_;
};
