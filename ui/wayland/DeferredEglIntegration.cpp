#include "ui/wayland/DeferredEglIntegration.h"

using QtWaylandClient::QWaylandClientBufferIntegration;
using QtWaylandClient::QWaylandClientBufferIntegrationFactory;

DeferredEglIntegration::~DeferredEglIntegration() = default;

void DeferredEglIntegration::initialize(QtWaylandClient::QWaylandDisplay* display) {
    display_ = display;
}

QWaylandClientBufferIntegration* DeferredEglIntegration::Egl() const {
    if (!eglTried_) {
        eglTried_ = true;
        egl_.reset(QWaylandClientBufferIntegrationFactory::create(
            QString::fromLatin1(kEglIntegrationKey), QStringList()));
        if (egl_) {
            egl_->initialize(display_);
        }
        if (egl_ && !egl_->isValid()) {
            egl_.reset();
        }
    }
    return egl_.get();
}

// Asked while windows are set up, before any GL: answering it must not load EGL.
bool DeferredEglIntegration::supportsThreadedOpenGL() const {
    return egl_ && egl_->supportsThreadedOpenGL();
}

// Qt's EGL windows take the display's integration for the EGL one; under this one a window
// cannot draw with GL, and Qt leaves such a window without a platform window (with a
// warning). The client has none: the news feed draws in software on Wayland.
QtWaylandClient::QWaylandWindow* DeferredEglIntegration::createEglWindow(QWindow*) {
    return nullptr;
}

QPlatformOpenGLContext* DeferredEglIntegration::createPlatformOpenGLContext(
    const QSurfaceFormat& glFormat, QPlatformOpenGLContext* share) const {
    QWaylandClientBufferIntegration* egl = Egl();
    return egl ? egl->createPlatformOpenGLContext(glFormat, share) : nullptr;
}

void* DeferredEglIntegration::nativeResource(NativeResource resource) {
    QWaylandClientBufferIntegration* egl = Egl();
    return egl ? egl->nativeResource(resource) : nullptr;
}

void* DeferredEglIntegration::nativeResourceForContext(NativeResource resource,
                                                       QPlatformOpenGLContext* context) {
    // A context exists only once the EGL integration made it.
    return egl_ ? egl_->nativeResourceForContext(resource, context) : nullptr;
}
