#pragma once
// Loading the news feed's web view from its plugin.
#include <string>

#include "ui/contact/INewsFeedView.h"

// The view from the plugin in folder (ending with "/"), a child of parent; nullptr when the
// plugin or its factory cannot be loaded. The web engine is first told the host map's
// entry for the site's web host, so the feed reaches the same server as every other request.
INewsFeedView* LoadNewsFeedView(const std::string& folder, QWidget* parent,
                                const INewsFeedView::OpenExternal& openExternal);
