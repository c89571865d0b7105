#pragma once
// For measurements (--report-stalls): a timer on the GUI thread that should tick every
// 10 ms; each time the gap between two ticks beats the longest so far, the line
// "lumora_talk: longest stall <ms> ms" goes to standard output.
#include <QElapsedTimer>
#include <QObject>

class StallWatch : public QObject {
public:
    explicit StallWatch(QObject* parent);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};
