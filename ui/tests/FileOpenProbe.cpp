/*
 * Creates probe.png, which is not a real picture, in a temporary folder and watches it for opens
 * through inotify; MarkupText points an image tag at it.
 */
#include "ui/tests/FileOpenProbe.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>

FileOpenProbe::FileOpenProbe() : file_(std::filesystem::path(folder_.Path()) / "probe.png") {
    std::ofstream(file_) << "not a picture";
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0) {
        inotify_add_watch(watch_, file_.c_str(), IN_OPEN);
    }
}

FileOpenProbe::~FileOpenProbe() {
    if (watch_ >= 0) {
        close(watch_);
    }
}

QString FileOpenProbe::MarkupText(const QString& rest) const {
    return QStringLiteral("<img src=\"%1\"><b>bold</b>")
               .arg(QString::fromStdString(file_.string())) +
           rest;
}

bool FileOpenProbe::Opened() {
    alignas(inotify_event) char events[4096];
    // The non-blocking reads stop once the queued events are drained, and opened_ stays set across
    // later calls.
    while (watch_ >= 0 && read(watch_, events, sizeof events) > 0) {
        opened_ = true;
    }
    return opened_ || watch_ < 0;
}
