#include "ui/newsfeed/NewsFeedView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QWebEngineProfile>

#include "ui/newsfeed/NewsFeedPage.h"

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

// The web engine draws into GL contexts shared with one global context, which Qt makes at
// start only when asked before the application exists. The client does not ask, so that no
// GL driver is loaded before the feed is first shown; the context is made here instead. One
// that cannot be made leaves the engine to its own fallback, as Qt's set-up would.
void ShareGlContexts() {
    if (qt_gl_global_share_context() != nullptr) {
        return;
    }
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

}  // namespace

NewsFeedView::NewsFeedView(QWidget* parent, const OpenExternal& openExternal)
    : QWebEngineView(parent) {
    setPage(new NewsFeedPage(this, openExternal));
}

void NewsFeedView::Navigate(const std::string& url) {
    page()->profile()->setHttpCacheType(QWebEngineProfile::NoCache);
    load(QUrl(QString::fromStdString(url)));
}

void NewsFeedView::Clear() {
    stop();
    load(QUrl(QStringLiteral("about:blank")));
}

extern "C" __attribute__((visibility("default"))) INewsFeedView* CreateNewsFeedView(
    QWidget* parent, const INewsFeedView::OpenExternal& openExternal) {
    // On Wayland the client's windows have no GL of their own (ui/wayland/): the engine
    // draws through Qt Quick's software renderer there.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    } else {
        ShareGlContexts();
    }
    return new NewsFeedView(parent, openExternal);
}
