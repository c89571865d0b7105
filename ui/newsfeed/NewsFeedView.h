#pragma once
// The news feed's web view, the plugin's side of INewsFeedView.
#include <QWebEngineView>

#include "ui/contact/INewsFeedView.h"

class NewsFeedView : public QWebEngineView, public INewsFeedView {
public:
    NewsFeedView(QWidget* parent, const OpenExternal& openExternal);

    QWidget* Widget() override { return this; }
    void Navigate(const std::string& url) override;
    void Clear() override;
};
