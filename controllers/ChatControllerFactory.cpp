/*
 * Builds one ChatController per window from a copy of the base context and asks the view factory
 * for its view. With no view factory, or no view made, it returns null and the controller is
 * discarded.
 */
#include "controllers/ChatControllerFactory.h"

#include "controllers/windows/IChatViewFactory.h"

ChatControllerFactory::ChatControllerFactory(ChatContext base) : base_(std::move(base)) {
    // The callback captures this factory, so the factory must outlive every controller; each read
    // takes the mutex, because SetOwnProfile may change the profile at any time.
    base_.ownProfile = [this] { return OwnProfile(); };
}

std::unique_ptr<IChatWnd> ChatControllerFactory::CreateChatWindow(const ChatWindowInit& init) {
    if (views_ == nullptr) {
        return nullptr;
    }
    auto controller = std::make_unique<ChatController>(init, base_);
    std::unique_ptr<IChatView> view = views_->CreateChatView(init, *controller);
    if (!view) {
        return nullptr;
    }
    controller->Open(std::move(view));
    return controller;
}

void ChatControllerFactory::SetOwnProfile(const MyProfile& profile) {
    std::lock_guard lock(mutex_);
    profile_ = profile;
}

MyProfile ChatControllerFactory::OwnProfile() const {
    std::lock_guard lock(mutex_);
    return profile_;
}
