#pragma once
// The site's REST methods. Each starter copies its arguments together with the signed-in
// member (SiteAccount) and the site keys, starts the request on a worker thread of its
// own and returns at once; results reach the observer on that worker thread, unless its
// sink was cancelled. A failed exchange reports nothing. A null sink receives nothing.
#include <string>

#include "web/IChatListObserver.h"
#include "web/IGetCollectionListObserver.h"
#include "web/IMyProfileObserver.h"
#include "web/IRecvMessageObserver.h"
#include "web/ISearchUsersObserver.h"
#include "web/ISendBlogObserver.h"
#include "web/ISendEmailObserver.h"
#include "web/IUserInfoObserver.h"
#include "web/IUserPresenceObserver.h"
#include "web/ObserverSink.h"

// chat.setChatList act values.
inline constexpr int kChatListAdd = 1;
inline constexpr int kChatListRemove = 2;

// The conditions of one page of the online search (search.searchResult).
struct UserSearchQuery {
    int page = 1;
    int provinceId = 0;
    int cityId = 0;
    int ageMin = 0;
    int ageMax = 0;
    int heightMin = 0;
    int heightMax = 0;
    int onlineOnly = 0;
};

void RequestChatList(ObserverSinkPtr<IChatListObserver> sink);
void RequestSetChatList(const std::string& peerUid, int act);
// uids: comma-separated member ids.
void RequestUserInfo(const std::string& uids, ObserverSinkPtr<IUserInfoObserver> sink);
// firstFetchDone 0 fetches the offline messages, 1 the new mail.
void RequestMail(int firstFetchDone, ObserverSinkPtr<IRecvMessageObserver> sink);
// text: the message in the ANSI code page.
void RequestSendEmail(const std::string& peerUid, const std::string& text,
                      ObserverSinkPtr<ISendEmailObserver> sink);
void RequestCheckOnlineUser(const std::string& uids, ObserverSinkPtr<IUserPresenceObserver> sink);
void RequestMakeRead(const std::string& peerUid);
void RequestMyProfile(ObserverSinkPtr<IMyProfileObserver> sink);
void RequestSearchResult(const UserSearchQuery& query, ObserverSinkPtr<ISearchUsersObserver> sink);
void RequestSetBlack(const std::string& peerUid);
void RequestCollectionList(ObserverSinkPtr<IGetCollectionListObserver> sink);
// text: the mood text in the ANSI code page.
void RequestEditProfile(const std::string& text, ObserverSinkPtr<ISendBlogObserver> sink);
