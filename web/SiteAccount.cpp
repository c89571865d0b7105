/*
 * Fills the account from the environment's callback, or leaves it empty without one, and always
 * recomputes the digest.
 */
#include "web/SiteAccount.h"

#include "common/Md5Hex.h"
#include "web/SiteEnvironment.h"

SiteAccount SiteAccount::Current() {
    const SiteEnvironment environment = SiteEnvironment::Current();
    SiteAccount account = environment.account ? environment.account() : SiteAccount{};
    account.passwordDigest = Md5Hex(account.password);
    return account;
}
