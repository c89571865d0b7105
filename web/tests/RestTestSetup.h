#pragma once
// The signed-in member and the site keys that the web tests use.
#include "web/SiteEnvironment.h"
#include "web/SiteKeys.h"

inline const SiteKeys kTestKeys{"VGVzdEtleVRlc3RLZXkxMg==", "0123456789abcdef01234567", "s4lt+7x"};

inline void SignInTestMember(std::string memberId = "123", std::string password = "pa&ss+1") {
    SiteEnvironment environment = SiteEnvironment::Current();
    environment.account = [memberId, password] { return SiteAccount{memberId, password, {}}; };
    SiteEnvironment::Install(std::move(environment));
    SiteKeys::Install(kTestKeys);
}
