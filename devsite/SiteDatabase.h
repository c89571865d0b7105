#pragma once
// The stand-in's data: members, mail notes, chat lists, carts, block lists, counters and
// visitors, in one SQLite connection (a file or ":memory:"). Every operation takes the
// one lock, so the HTTP threads may call it at the same time. Values are bound, never
// pasted into a statement.
#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsite/Member.h"

struct SearchCriteria {
    int provinceId = 0;  // 0 any
    int cityId = 0;      // 0 any
    int minAge = -1;     // -1 no bound
    int maxAge = -1;
    int minHeight = -1;
    int maxHeight = -1;
    bool onlineOnly = false;
};

class SiteDatabase {
public:
    SiteDatabase() = default;
    ~SiteDatabase();
    SiteDatabase(const SiteDatabase&) = delete;
    SiteDatabase& operator=(const SiteDatabase&) = delete;

    // Opens (creating the tables when needed); false with a message on failure.
    bool Open(const std::string& path, std::string* error);
    bool Empty();

    bool AddMember(const Member& member);
    std::optional<Member> FindMember(int uid);
    std::vector<Member> AllMembers();
    // The member id for an e-mail address (any letter case) or a verified mobile number.
    std::optional<int> FindUidByLogin(std::string_view login);
    bool SetOnline(int uid, bool online);
    bool SetMood(int uid, std::string_view mood);
    // name: "winks", "cart_events", "tasks", "update_roster" or "level".
    bool SetCounter(int uid, std::string_view name, int value);

    std::vector<Member> ChatList(int owner);
    bool SetChatListed(int owner, int peer, bool listed);
    std::vector<int> Cart(int owner);
    bool AddToCart(int owner, int peer);
    bool Block(int owner, int peer);
    bool AddVisitor(int visited, int visitor, long long time);
    std::vector<int> Search(const SearchCriteria& criteria, int excludeUid, int currentYear);

    long long AddNote(int from, int to, std::string_view content, long long sentTime);
    // Every unread note to the member; remembers the newest as fetched.
    std::vector<Note> FetchUnread(int to);
    // Notes to the member that arrived after the previous fetch; remembers the newest.
    std::vector<Note> FetchArrived(int to);
    bool MarkRead(int to, int from);

    MemberCounters Counters(int uid);

    bool SetMachine(int uid, const MachineReport& report);
    std::optional<MachineReport> Machine(int uid);

private:
    struct Statement;
    bool Exec(const char* sql);
    std::vector<Note> Notes(const char* sql, int to);
    void RememberFetched(int to, const std::vector<Note>& notes);
    std::vector<int> Ids(const char* sql, int owner);
    int Count(const char* sql, int uid);

    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
};
