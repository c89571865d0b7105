#pragma once
// One member of the site as the stand-in keeps it. The password is kept only as its
// MD5 hex digest: that is what the XMPP server and the sign-on links use, and the REST
// password check hashes the given password the same way.
#include <string>

struct Member {
    int uid = 0;
    std::string name;      // UTF-8
    int sex = 1;           // 0 female, 1 male
    std::string birthday;  // "YYYY-MM-DD"
    int provinceId = 0;
    int cityId = 0;
    std::string province;
    std::string city;
    int height = 0;
    int weight = 0;
    int level = 1;
    std::string email;
    std::string mobile;
    bool mobileVerified = false;
    bool emailVerified = false;
    std::string passwordMd5;
    bool online = false;
    std::string mood;
};

// The counters of the poll document for one member.
struct MemberCounters {
    int unreadMail = 0;
    int winks = 0;
    int cartEvents = 0;
    int visitors = 0;
    std::string mood;
    int updateRoster = 0;
    int level = 0;
    std::string blockUsers;  // comma-separated ids
    int tasks = 0;
};

struct Note {
    long long noteId = 0;
    int fromUid = 0;
    int toUid = 0;
    std::string content;  // UTF-8
    long long sentTime = 0;
};

// The last machine report the account-safety service accepted for a member.
struct MachineReport {
    std::string adapter;  // the "m" value: the adapter address
    std::string disk;     // the "d" value: the disk serial
};
