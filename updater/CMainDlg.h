#pragma once
// The progress window: hidden until an update starts, then a bar that shows activity
// and a status line. It cannot be closed by the user.
#include <QDialog>
#include <QTimer>
#include <cstdint>

class QLabel;
class QProgressBar;

class CMainDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMainDlg(QWidget* parent = nullptr);

    // From any thread: the message is handled on the window's thread.
    void PostMessage(unsigned message, uintptr_t wParam = 0);
    // From any thread: the bar shows percent (0–100) and stops moving on its own, or, with
    // -1, moves as timer 1 drives it; the status line shows the text.
    void PostProgress(int percent, const QString& status);
    // One tick of timer 1.
    void OnTimer();
    int Counter() const { return counter_; }
    // How long "更新完毕!" stays before the window hides (1000 ms).
    void SetFinishedDelay(int ms) { finishedDelayMs_ = ms; }

public slots:
    void accept() override {}
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void HandleMessage(unsigned message, uintptr_t wParam);
    void OnUpdateStarted();
    void OnUpdateFinished(bool failed);
    void OnProgress(int percent, const QString& status);

    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer timer_;
    int counter_ = 0;
    int finishedDelayMs_ = 1000;
};
