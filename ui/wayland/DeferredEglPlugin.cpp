/*
 * Hands Qt's Wayland platform a new DeferredEglIntegration on each create call, whatever the key
 * and parameters.
 */
#include "ui/wayland/DeferredEglPlugin.h"

#include "ui/wayland/DeferredEglIntegration.h"

QtWaylandClient::QWaylandClientBufferIntegration* DeferredEglPlugin::create(const QString&,
                                                                            const QStringList&) {
    return new DeferredEglIntegration();
}
