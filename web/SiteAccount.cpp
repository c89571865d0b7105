#include "web/SiteAccount.h"

#include "app/AppSettings.h"
#include "common/Md5Hex.h"

SiteAccount SiteAccount::Current() {
    const AppSettings& settings = AppSettings::Instance();
    SiteAccount account{settings.memberId, settings.password, {}};
    account.passwordDigest = Md5Hex(account.password);
    return account;
}
