#pragma once
// The plugin that offers DeferredEglIntegration to Qt's Wayland platform under the key
// "lumora-deferred-egl" (chosen by QT_WAYLAND_CLIENT_BUFFER_INTEGRATION).
#include "ui/wayland/QtWaylandClientAbi.h"

class DeferredEglPlugin final : public QtWaylandClient::QWaylandClientBufferIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(
        IID
        "org.qt-project.Qt.WaylandClient.QWaylandClientBufferIntegrationFactoryInterface.5.3" FILE
        "deferred-egl.json")
public:
    QtWaylandClient::QWaylandClientBufferIntegration* create(const QString& key,
                                                             const QStringList& params) override;
};
