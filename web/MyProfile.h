#pragma once
#include <string>

// The member's own account as account.getUsrInfo describes it; texts in the ANSI code
// page except the e-mail address, which is kept as received.
struct MyProfile {
    std::string uid;
    int sex = -1;
    std::string name = "\xCE\xD2";  // "我" in the ANSI code page
    std::string birthday;
    std::string email;
    int height = 0;
    int weight = 0;
    bool hasMobile = false;
    bool emailVerified = false;
    bool filled = false;
};
