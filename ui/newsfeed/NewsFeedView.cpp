#include "ui/newsfeed/NewsFeedView.h"

#include <QWebEngineProfile>

#include "ui/newsfeed/NewsFeedPage.h"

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
    return new NewsFeedView(parent, openExternal);
}
