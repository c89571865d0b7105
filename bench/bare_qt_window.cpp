// A bare Qt Widgets window as a process of its own, the floor of bench/client_bench.py's
// memory breakdown: one window with one Chinese label, shown until SIGTERM or SIGINT.
//
//   bare_qt_window
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <csignal>

namespace {

int signalPipe[2];

void ForwardSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return 1;
    }
    std::signal(SIGTERM, ForwardSignal);
    std::signal(SIGINT, ForwardSignal);
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QApplication::quit);
    QLabel label(QStringLiteral("你好,世界"));
    label.resize(320, 120);
    label.show();
    return app.exec();
}
