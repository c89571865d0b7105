#pragma once
// Readers of the REST answers. Each takes the answer text as the HTTP exchange delivered
// it and reports to the observer exactly as the request's caller expects; they never
// throw. They are separate from the exchange so they can be tested and fuzzed on text.
#include <string>
#include <string_view>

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
#include "web/RestCodes.h"

// chat.setChatList, email.sendEmail, blackFilters.setBlack, account.editProfile.
int ReadErrCodeAnswer(std::string_view answer);
void ReadSendBlogAnswer(std::string_view answer, ObserverSink<ISendBlogObserver>& sink);
void ReadSendEmailAnswer(std::string_view answer, ObserverSink<ISendEmailObserver>& sink);
void ReadChatListAnswer(std::string_view answer, ObserverSink<IChatListObserver>& sink);
void ReadUserInfoAnswer(std::string_view answer, ObserverSink<IUserInfoObserver>& sink);
void ReadSearchAnswer(std::string_view answer, ObserverSink<ISearchUsersObserver>& sink);
void ReadCollectionAnswer(std::string_view answer, ObserverSink<IGetCollectionListObserver>& sink);
void ReadPresenceAnswer(std::string_view answer, ObserverSink<IUserPresenceObserver>& sink);
void ReadMyProfileAnswer(std::string_view answer, ObserverSink<IMyProfileObserver>& sink);
// Notes sent by ownId (the member's own mail) are skipped.
void ReadMailAnswer(std::string_view answer, std::string_view ownId,
                    ObserverSink<IRecvMessageObserver>& sink);
