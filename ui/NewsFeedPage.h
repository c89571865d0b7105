#pragma once
// The news feed's web page: links that ask for a new window open in the system's
// browser instead of inside the panel.
#include <QWebEnginePage>
#include <functional>
#include <string>

class NewsFeedPage : public QWebEnginePage {
    Q_OBJECT
public:
    using OpenExternal = std::function<void(const std::string& url)>;

    NewsFeedPage(QObject* parent, OpenExternal openExternal);

    // The web engine resolves names itself: before its first page it is given the host
    // map's entry for the site's web host, so the news feed reaches the same server as
    // every other request.
    static void ApplyHostMap();

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    OpenExternal openExternal_;
};
