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

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    OpenExternal openExternal_;
};
