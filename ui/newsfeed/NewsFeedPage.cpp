#include "ui/newsfeed/NewsFeedPage.h"

namespace {

// Stands in for the new window: its first navigation goes to the system's browser, and
// the page goes away.
class ExternalLinkPage : public QWebEnginePage {
public:
    ExternalLinkPage(QObject* parent, INewsFeedView::OpenExternal openExternal)
        : QWebEnginePage(parent), openExternal_(std::move(openExternal)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        const QString scheme = url.scheme();
        if (openExternal_ &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            openExternal_(url.toString().toStdString());
        }
        deleteLater();
        return false;
    }

private:
    INewsFeedView::OpenExternal openExternal_;
};

}  // namespace

NewsFeedPage::NewsFeedPage(QObject* parent, INewsFeedView::OpenExternal openExternal)
    : QWebEnginePage(parent), openExternal_(std::move(openExternal)) {}

QWebEnginePage* NewsFeedPage::createWindow(WebWindowType) {
    return new ExternalLinkPage(this, openExternal_);
}
