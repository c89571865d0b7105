/*
 * Makes a CMessageDlg for each conversation and, when placing is on, moves it among the windows
 * made before. made_ holds guarded pointers, so deleted windows are swept out. Only the windows
 * whose HasWindow is true take part in the cascade.
 */
#include "ui/chat/ChatViewFactory.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/app/UiContext.h"
#include "ui/chat/ChatWindowPlacement.h"

ChatViewFactory::ChatViewFactory(ChatViewHooks hooks)
    : hooks_(std::move(hooks)), placesWindows_(PlatformPlacesWindows()) {}

std::unique_ptr<IChatView> ChatViewFactory::CreateChatView(const ChatWindowInit& init,
                                                           IChatRequests& requests) {
    auto window = std::make_unique<CMessageDlg>(init.jid, requests, hooks_);
    if (placesWindows_) {
        Place(*window);
    }
    return window;
}

void ChatViewFactory::Place(CMessageDlg& window) {
    std::erase_if(made_, [](const QPointer<CMessageDlg>& made) { return made.isNull(); });
    std::vector<QPoint> open;
    const CMessageDlg* last = nullptr;
    for (const QPointer<CMessageDlg>& made : made_) {
        // Because made_ runs oldest first, last ends as the newest open window.
        if (made->HasWindow()) {
            open.push_back(made->pos());
            last = made.data();
        }
    }
    // The new window's frame is not known before it is shown: it gets an open one's.
    QSize size = window.frameGeometry().size();
    if (last != nullptr) {
        // Adds an open window's frame margins to the new window's size. For example, a 400 × 300
        // client area with a 408 × 331 open frame gives 408 × 331.
        size += last->frameGeometry().size() - last->geometry().size();
    }
    // With no screen at all, the window stays where it is.
    const QScreen* screen = last != nullptr ? last->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        window.move(PlaceChatWindow(screen->availableGeometry(), size, open));
    }
    made_.emplace_back(&window);
}
