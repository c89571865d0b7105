/*
 * Measures how late each tick of a precise 10 ms GUI-thread timer fires against a monotonic clock,
 * and prints only new maxima.
 */
#include "ui/app/StallWatch.h"

#include <cstdio>

namespace {

constexpr int kTickMs = 10;

}  // namespace

StallWatch::StallWatch(QObject* parent) : QObject(parent) {
    clock_.start();
    startTimer(kTickMs, Qt::PreciseTimer);
}

void StallWatch::timerEvent(QTimerEvent*) {
    const qint64 now = clock_.elapsed();
    // Lateness beyond the expected period: ticks at 10 and 35 ms give 35 - 10 - 10 = 15 ms of
    // stall.
    const qint64 stall = now - last_ - kTickMs;
    last_ = now;
    if (stall > longest_) {
        longest_ = stall;
        std::printf("lumora_talk: longest stall %lld ms\n", static_cast<long long>(longest_));
        std::fflush(stdout);
    }
}
