#pragma once
// The control's module object: the account of the client installed beside the library,
// read once when the module is first used and only read afterwards, so no lock is needed.
// A member who logs in to the client later is seen when the module is loaded again.
#include <string>

class CParloWebComApp {
public:
    // Reads "site.ini" of the program folder and "setup.ini" of its data folder (both
    // with a trailing "/").
    CParloWebComApp(const std::string& programFolder, const std::string& dataFolder);

    // The module's one instance, for the folder of the library file.
    static const CParloWebComApp& Instance();

    const std::string& MemberId() const { return memberId_; }
    // MD5 hex of the password; "" when the id or the password is empty.
    const std::string& PasswordDigest() const { return passwordDigest_; }
    // MD5 hex of member id + password digest + salt; "" when the id or the password is empty.
    const std::string& AuthMac() const { return authMac_; }
    // The sign-on salt shared with the site's web server.
    const std::string& Salt() const { return salt_; }

private:
    std::string memberId_;
    std::string passwordDigest_;
    std::string authMac_;
    std::string salt_;
};
