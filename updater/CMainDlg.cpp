/*
 * Shows update progress in a window that stays hidden until UM_UPDATE_STARTED arrives. Other
 * threads post messages and progress through queued calls, which run on the window's thread. While
 * the percentage is unknown, timer_ moves the bar through OnTimer; a finish message stops the
 * timer and hides the window after finishedDelayMs_. closeEvent, accept and reject do nothing, so
 * only that hide removes the window.
 */
#include "updater/CMainDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <algorithm>

#include "updater/IUpdaterHost.h"
#include "updater/ResourceIds.h"
#include "updater/UpdaterLook.h"

namespace {
constexpr int kBarTimerMs = 1000;
constexpr int kBarStep = 10;
constexpr int kBarMax = 100;
}  // namespace

CMainDlg::CMainDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QString::number(IDD_PROGRESS));
    setWindowTitle(kUpdaterTitle);
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    setFixedSize(DluSize(187, 46));

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QString::number(IDC_PROGRESS));
    // Dialog units round down: 7 units are 10 pixels, 173 are 259.
    bar_->setGeometry(DluRect(7, 6, 173, 14));
    bar_->setRange(0, kBarMax);
    bar_->setValue(0);
    bar_->setTextVisible(false);

    status_ = new QLabel(this);
    status_->setObjectName(QString::number(IDC_STATUS));
    status_->setGeometry(DluRect(7, 27, 173, 11));
    status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    timer_.setInterval(kBarTimerMs);
    connect(&timer_, &QTimer::timeout, this, &CMainDlg::OnTimer);

    // Without a primary screen the window keeps Qt's default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void CMainDlg::PostMessage(unsigned message, uintptr_t wParam) {
    // Queued with the dialog as context, so HandleMessage runs later on the dialog's thread, from
    // its event loop.
    QMetaObject::invokeMethod(
        this, [this, message, wParam] { HandleMessage(message, wParam); }, Qt::QueuedConnection);
}

void CMainDlg::PostProgress(int percent, const QString& status) {
    QMetaObject::invokeMethod(
        this, [this, percent, status] { OnProgress(percent, status); }, Qt::QueuedConnection);
}

void CMainDlg::OnProgress(int percent, const QString& status) {
    status_->setText(status);
    // Any negative percent hands the bar back to the timer. A real percent stops the timer so its
    // ticks cannot overwrite the value, and values above 100 show as 100.
    if (percent < 0) {
        if (!timer_.isActive())
            timer_.start();
        return;
    }
    timer_.stop();
    bar_->setValue(std::min(percent, kBarMax));
}

void CMainDlg::HandleMessage(unsigned message, uintptr_t wParam) {
    if (message == UM_UPDATE_STARTED)
        OnUpdateStarted();
    if (message == UM_UPDATE_FINISHED)
        OnUpdateFinished(wParam == kUpdateFailed);
}

void CMainDlg::OnUpdateStarted() {
    showNormal();
    status_->setText(QStringLiteral("检测到更新,开始下载......"));
    timer_.start();
}

// A failed update says so instead of "更新完毕!"; either text stays a moment, then the
// window hides while the client starts.
void CMainDlg::OnUpdateFinished(bool failed) {
    timer_.stop();
    bar_->setValue(failed ? 0 : kBarMax);
    status_->setText(failed ? QStringLiteral("更新出错!") : QStringLiteral("更新完毕!"));
    // hide does not pass through closeEvent, so this still takes the window away.
    QTimer::singleShot(finishedDelayMs_, this, &QWidget::hide);
}

// The bar shows activity, not the share of work done: 0, 10, …, 100, then 0 again.
void CMainDlg::OnTimer() {
    // Each tick shows counter_ and then adds 10. The values 0 to 100 show, then 110 wraps back to
    // 0, giving an 11-second cycle.
    if (counter_ > kBarMax)
        counter_ = 0;
    bar_->setValue(counter_);
    counter_ += kBarStep;
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}
