#pragma once
// The update prompt: "开始更新" ends it with 1, "暂不" with 0, Esc and the close box with 2.
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStart = 1;
    static constexpr int kNotNow = 0;
    static constexpr int kCancel = 2;

    explicit CAboutDlg(QWidget* parent = nullptr);

public slots:
    void reject() override;
};
