#include "controllers/SystemMessageIntake.h"

#include "chat/NoticeMarkers.h"
#include "common/Base64.h"
#include "common/TextConv.h"
#include "controllers/UnreadQueue.h"
#include "settings/AppSettings.h"
#include "web/CBlockUsersManage.h"

std::string DecodeNoticeBody(const std::string& base64) {
    std::string utf8 = Base64Decode(base64);
    // The mark is removed before the conversion: in our code page it would become a real
    // character, not the "?" that the site's older clients strip.
    if (utf8.starts_with("\xEF\xBB\xBF")) {
        utf8.erase(0, 3);
    }
    return Utf8ToAnsi(utf8);
}

void SystemMessageIntake::OnSystemMessage(const std::string& text, int type,
                                          const std::string& sender) {
    if (context_.blockList->IsBlocked(sender) || !IsSystemAccount(sender)) {
        return;
    }
    const std::int64_t time = context_.now();
    const std::string body = DecodeNoticeBody(text);
    switch (IntakeOfNotice(body, context_.settings->onlineHint)) {
        case NoticeIntake::Drop:
            return;
        case NoticeIntake::FetchMail:
            fetchMail_();
            return;
        case NoticeIntake::Queue:
            enqueue_(sender, body, time, type);
            return;
    }
}
