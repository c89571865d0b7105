/*
 * Polls a condition while pumping Qt events, so the timers, signals and window events it depends
 * on still run.
 */
#include "ui/tests/QtWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            // Checked once more, so a condition met during the last pump still counts.
            return done();
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
