#pragma once
// The news feed's web page: links that ask for a new window open in the system's
// browser instead of inside the panel.
#include <QWebEnginePage>

#include "ui/contact/INewsFeedView.h"

class NewsFeedPage : public QWebEnginePage {
    Q_OBJECT
public:
    NewsFeedPage(QObject* parent, INewsFeedView::OpenExternal openExternal);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    INewsFeedView::OpenExternal openExternal_;
};
