#pragma once
// The client-buffer integration of the client's windows on Wayland. Qt's platform asks
// its integration, when it shows the first window, whether it may draw window decorations;
// Qt's own answer comes from its EGL integration, whose loading maps Mesa and its compiler
// (tens of MiB) into a program that draws nothing with GL. This one says yes at once and
// loads the EGL integration only when GL is really asked for (an offscreen GL context),
// handing those requests on to it. Windows that draw with GL are not supported under it.
#include <memory>

#include "ui/wayland/QtWaylandClientAbi.h"

class DeferredEglIntegration final : public QtWaylandClient::QWaylandClientBufferIntegration {
public:
    DeferredEglIntegration() = default;
    ~DeferredEglIntegration() override;

    void initialize(QtWaylandClient::QWaylandDisplay* display) override;
    bool supportsThreadedOpenGL() const override;
    // Qt draws its decorations into the windows' shared-memory buffers; GL plays no part.
    bool supportsWindowDecoration() const override { return true; }
    QtWaylandClient::QWaylandWindow* createEglWindow(QWindow* window) override;
    QPlatformOpenGLContext* createPlatformOpenGLContext(
        const QSurfaceFormat& glFormat, QPlatformOpenGLContext* share) const override;
    void* nativeResource(NativeResource resource) override;
    void* nativeResourceForContext(NativeResource resource,
                                   QPlatformOpenGLContext* context) override;

    // The name Qt's factory knows the EGL integration by.
    static constexpr const char* kEglIntegrationKey = "wayland-egl";

private:
    // Null when Qt has no EGL integration here; GL requests then fail as they would
    // without one.
    QtWaylandClient::QWaylandClientBufferIntegration* Egl() const;

    QtWaylandClient::QWaylandDisplay* display_ = nullptr;
    mutable std::unique_ptr<QtWaylandClient::QWaylandClientBufferIntegration> egl_;
    mutable bool eglTried_ = false;
};
