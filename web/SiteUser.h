#pragma once
#include <string>

// A member as chat.getChatList and users.getInfo describe it; texts in the ANSI code page.
struct SiteUser {
    std::string uid;
    std::string name;
    int sex = 0;
    std::string birthday;
    std::string province;
    std::string city;
    int isOnline = 0;
};
