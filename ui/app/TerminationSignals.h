#pragma once
// SIGTERM, SIGINT and SIGHUP end the client the way the end of a desktop session does:
// the handler only writes a byte into a pipe, and the GUI thread, woken by the pipe, runs
// the exit sequence.
#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent);
    ~TerminationSignals() override;
    // false when the pipe or the handlers could not be set up.
    bool Install();

signals:
    void terminationRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};
