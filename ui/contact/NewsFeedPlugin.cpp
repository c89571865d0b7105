#include "ui/contact/NewsFeedPlugin.h"

#include <QLibrary>
#include <cstdlib>

#include "common/Hosts.h"
#include "platform/HostMap.h"

namespace {

// The web engine resolves names itself and reads its flags once, before its first page.
void ApplyHostMap() {
    const Endpoint target = HostMap::Instance().Resolve(WEB_HOST, 80);
    if (std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") != nullptr || target == Endpoint{WEB_HOST, 80}) {
        return;
    }
    const std::string rules = std::string("--host-resolver-rules=\"MAP ") + WEB_HOST + " " +
                              target.host + ":" + std::to_string(target.port) + "\"";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", rules.c_str(), 0);
}

}  // namespace

INewsFeedView* LoadNewsFeedView(const std::string& folder, QWidget* parent,
                                const INewsFeedView::OpenExternal& openExternal) {
    // Never unloaded: the view and the engine's threads live as long as the program.
    QLibrary library(QString::fromStdString(folder + kNewsFeedPluginName));
    const auto create =
        reinterpret_cast<CreateNewsFeedViewFn>(library.resolve(kNewsFeedFactoryName));
    if (create == nullptr) {
        return nullptr;
    }
    ApplyHostMap();
    return create(parent, openExternal);
}
