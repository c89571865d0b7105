#pragma once
// The news feed as the contact panel sees it. The web engine behind it lives in the plugin
// "lumora_newsfeed" of the program folder, loaded the first time the tab is shown, so the
// program maps none of the engine before then.
#include <functional>
#include <string>

class QWidget;

class INewsFeedView {
public:
    // Opens a page in the system's browser.
    using OpenExternal = std::function<void(const std::string& url)>;

    virtual ~INewsFeedView() = default;
    // The view itself, a child of the parent given to the factory, which owns it.
    virtual QWidget* Widget() = 0;
    // Loads url afresh, never from the HTTP cache.
    virtual void Navigate(const std::string& url) = 0;
    // Stops loading and shows an empty page.
    virtual void Clear() = 0;
};

// The plugin's one export: the view as a child of parent; links that ask for a new window
// go to openExternal instead.
extern "C" {
using CreateNewsFeedViewFn = INewsFeedView* (*)(QWidget* parent,
                                                const INewsFeedView::OpenExternal& openExternal);
}
inline constexpr char kNewsFeedPluginName[] = "lumora_newsfeed";
inline constexpr char kNewsFeedFactoryName[] = "CreateNewsFeedView";
