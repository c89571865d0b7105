/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal. Install opens a process-wide non-blocking
 * pipe and sets the handlers. Each handler writes one byte, and a socket notifier on the read end
 * drains the pipe and emits terminationRequested on the GUI thread. The destructor puts default
 * handling back.
 */
#include "ui/app/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}

TerminationSignals::~TerminationSignals() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        signal(sig, SIG_DFL);
    }
}

bool TerminationSignals::Install() {
    // The pipe is made once per process, so a later Install reuses it.
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        if (sigaction(sig, &action, nullptr) != 0) {
            return false;
        }
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Draining every queued byte turns several quick signals into one emit and keeps the
        // notifier from firing again.
        while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        emit terminationRequested();
    });
    return true;
}
