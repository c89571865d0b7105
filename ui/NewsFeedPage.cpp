/*
 * Keeps the news feed's new-window links out of the embedded view. Each new-window request gets a
 * throwaway page. Its first navigation is passed to OpenExternal for http and https only, then
 * refused, and the page deletes itself. ApplyHostMap turns the host map's entry for WEB_HOST into
 * a Chromium host-resolver rule. It only sets an environment variable, so it matters only before
 * the web engine reads it.
 */
#include "ui/NewsFeedPage.h"

#include <cstdlib>

#include "common/Hosts.h"
#include "platform/HostMap.h"

namespace {

// Stands in for the new window: its first navigation goes to the system's browser, and
// the page goes away.
class ExternalLinkPage : public QWebEnginePage {
public:
    ExternalLinkPage(QObject* parent, NewsFeedPage::OpenExternal openExternal)
        : QWebEnginePage(parent), openExternal_(std::move(openExternal)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const QString scheme = url.scheme();
        if (openExternal_ &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            openExternal_(url.toString().toStdString());
        }
        // deleteLater rather than delete, because the engine is still inside this call on the
        // page.
        deleteLater();
        return false;
    }

private:
    NewsFeedPage::OpenExternal openExternal_;
};

}  // namespace

NewsFeedPage::NewsFeedPage(QObject* parent, OpenExternal openExternal)
    : QWebEnginePage(parent), openExternal_(std::move(openExternal)) {}

QWebEnginePage* NewsFeedPage::createWindow(WebWindowType) {
    return new ExternalLinkPage(this, openExternal_);
}

void NewsFeedPage::ApplyHostMap() {
    const Endpoint target = HostMap::Instance().Resolve(WEB_HOST, 80);
    // Nothing is set when the user already supplied engine flags or the map leaves the host
    // unchanged on port 80.
    if (std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") != nullptr || target == Endpoint{WEB_HOST, 80}) {
        return;
    }
    const std::string rules = std::string("--host-resolver-rules=\"MAP ") + WEB_HOST + " " +
                              target.host + ":" + std::to_string(target.port) + "\"";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", rules.c_str(), 0);
}
