/*
 * Builds the program's request set: each slot is bound to its REST call, and the counters slot
 * captures the shared block list so every counters start passes that same list to the poll thread.
 */
#include "controllers/ContactPanelContext.h"

#include "web/CountersThread.h"

ContactPanelSite ContactPanelSite::Rest(std::shared_ptr<CBlockUsersManage> blockList) {
    ContactPanelSite site;
    site.chatList = RequestChatList;
    site.setChatList = RequestSetChatList;
    site.userInfo = RequestUserInfo;
    site.checkOnline = RequestCheckOnlineUser;
    site.myProfile = RequestMyProfile;
    site.search = RequestSearchResult;
    site.collection = RequestCollectionList;
    site.editProfile = RequestEditProfile;
    site.startCounters = [blockList](ObserverSinkPtr<ICountersObserver> sink) {
        StartCountersThread(blockList, std::move(sink));
    };
    return site;
}
