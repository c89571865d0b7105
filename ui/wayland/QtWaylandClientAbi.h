#pragma once
// The two classes of Qt's Wayland platform that a client-buffer integration plugin builds
// on. Debian ships their implementation in libQt6WaylandClient but not their private
// headers, so they are declared here as Qt 6.4 lays them out (virtual functions in this
// order; the symbols come from the library). moc must not see this file: the plugin's
// meta-object data is the library's own.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QWindow;
class QPlatformOpenGLContext;
class QSurfaceFormat;

namespace QtWaylandClient {

class QWaylandDisplay;
class QWaylandWindow;

class Q_DECL_IMPORT QWaylandClientBufferIntegration {
public:
    QWaylandClientBufferIntegration();
    virtual ~QWaylandClientBufferIntegration();

    virtual void initialize(QWaylandDisplay* display) = 0;
    virtual bool isValid() const { return true; }
    virtual bool supportsThreadedOpenGL() const { return false; }
    virtual bool supportsWindowDecoration() const { return false; }
    virtual QWaylandWindow* createEglWindow(QWindow* window) = 0;
    virtual QPlatformOpenGLContext* createPlatformOpenGLContext(
        const QSurfaceFormat& glFormat, QPlatformOpenGLContext* share) const = 0;

    enum NativeResource { EglDisplay, EglConfig, EglContext };
    virtual void* nativeResource(NativeResource) { return nullptr; }
    virtual void* nativeResourceForContext(NativeResource, QPlatformOpenGLContext*) {
        return nullptr;
    }
};

class Q_DECL_IMPORT QWaylandClientBufferIntegrationFactory {
public:
    static QWaylandClientBufferIntegration* create(const QString& name, const QStringList& args);
};

class Q_DECL_IMPORT QWaylandClientBufferIntegrationPlugin : public QObject {
    Q_OBJECT
public:
    explicit QWaylandClientBufferIntegrationPlugin(QObject* parent = nullptr);
    ~QWaylandClientBufferIntegrationPlugin() override;

    virtual QWaylandClientBufferIntegration* create(const QString& key,
                                                    const QStringList& paramList) = 0;
};

}  // namespace QtWaylandClient
