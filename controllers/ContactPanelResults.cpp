/*
 * Forwards each worker-thread answer to the matching ContactPanelController handler through Call,
 * which builds a closure holding copies of the arguments. List, user-info, presence, profile,
 * search and collection answers go through InSession; blog, counter and avatar answers go through
 * OnGuiThread.
 */
#include "controllers/ContactPanelResults.h"

#include <optional>

#include "controllers/ContactPanelController.h"

void ContactPanelResults::OnChatListItem(const SiteUser* user) {
    // The user is dereferenced here so that Call, which takes its arguments by value, stores a
    // SiteUser copy in the closure rather than the pointer.
    controller_.InSession(Call(&ContactPanelController::OnChatListItem, *user));
}

void ContactPanelResults::OnChatListFinished(int code) {
    controller_.InSession(Call(&ContactPanelController::OnChatListFinished, code));
}

void ContactPanelResults::OnUserInfo(int code, const SiteUser* user) {
    // A failed or empty answer produces no call at all, so the handler only ever receives a real
    // user.
    if (code != 0 || user == nullptr) {
        return;  // the rows keep their jid text
    }
    controller_.InSession(Call(&ContactPanelController::OnUserInfo, *user));
}

void ContactPanelResults::OnPresenceCheckBegin() {
    controller_.InSession(Call(&ContactPanelController::OnPresenceCheckBegin));
}

void ContactPanelResults::OnUserOnline(const std::string& uid) {
    controller_.InSession(Call(&ContactPanelController::OnUserOnline, uid));
}

void ContactPanelResults::OnMyProfile(int code, const MyProfile* profile) {
    std::optional<MyProfile> copy;
    // Unlike OnUserInfo, a failure still reaches the handler, as an empty optional. A success with
    // code 0 and a profile carries a copy.
    if (code == 0 && profile != nullptr) {
        copy = *profile;
    }
    controller_.InSession(Call(&ContactPanelController::OnMyProfile, copy));
}

void ContactPanelResults::OnSearchUser(const std::string& uid) {
    controller_.InSession(Call(&ContactPanelController::OnSearchUser, uid));
}

void ContactPanelResults::OnSearchFinished(int code) {
    controller_.InSession(Call(&ContactPanelController::OnSearchFinished, code));
}

void ContactPanelResults::OnCollectionItem(const std::string& uid) {
    controller_.InSession(Call(&ContactPanelController::OnCollectionItem, uid));
}

void ContactPanelResults::OnCollectionFinished(int code) {
    controller_.InSession(Call(&ContactPanelController::OnCollectionFinished, code));
}

void ContactPanelResults::OnBlogSent(int) {
    // The result code is dropped, because the handler takes no arguments.
    controller_.OnGuiThread(Call(&ContactPanelController::OnBlogSent));
}

void ContactPanelResults::OnCountersChanged() {
    controller_.OnGuiThread(Call(&ContactPanelController::ShowCounters));
}

void ContactPanelResults::OnAvatarReady(const std::string& jid, int colourIndex) {
    controller_.OnGuiThread(Call(&ContactPanelController::OnAvatarReady, jid, colourIndex));
}
