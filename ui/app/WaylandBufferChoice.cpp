/*
 * Sets the buffer-integration variable only when the environment lacks it and adds the program's
 * plugins folder to Qt's library path. Settle then makes the Wayland platform read the variable
 * before removing it.
 */
#include "ui/app/WaylandBufferChoice.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QString>

WaylandBufferChoice::WaylandBufferChoice(const std::string& programFolder) {
    if (qEnvironmentVariableIsSet(kVariable)) {
        return;
    }
    qputenv(kVariable, kOurKey);
    QCoreApplication::addLibraryPath(QString::fromStdString(programFolder + "plugins"));
    chosen_ = true;
}

void WaylandBufferChoice::Settle() {
    if (!chosen_) {
        return;
    }
    // Cleared first, so a second Settle does nothing.
    chosen_ = false;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // The platform reads the variable when it is first asked about GL.
        QOpenGLContext::supportsThreadedOpenGL();
    }
    qunsetenv(kVariable);
}
