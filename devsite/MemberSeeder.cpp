/*
 * Fills an empty site database with a demo account, a run of generated members and some history
 * for the demo account. Generated members come from a generator with a fixed starting state, so
 * every start draws the same sequence of numbers; birthdays and history times depend on the given
 * now. SeedMembers stops at the first failed write and reports it.
 */
#include "devsite/MemberSeeder.h"

#include <cstdio>
#include <ctime>

#include "common/Md5Hex.h"

namespace {

constexpr const char* kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                     "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
constexpr const char* kMaleNames[] = {"伟",   "强",   "磊",   "军",   "洋",   "勇",
                                      "杰",   "涛",   "明",   "超",   "浩然", "子轩",
                                      "宇航", "俊杰", "志强", "建国", "文博"};
constexpr const char* kFemaleNames[] = {"芳", "娜", "敏",   "静",   "丽",   "艳",   "娟",   "霞",
                                        "婷", "雪", "欣怡", "梓涵", "诗琪", "雨桐", "晓燕", "美玲"};
constexpr const char* kMoods[] = {
    "今天天气真好,出去走走", "周末想去爬山,有人一起吗?", "刚看完一部好电影", "认真找一个对的人", "",
    "努力工作,好好生活"};

// A small fixed generator, so every start seeds exactly the same members.
class SeedRandom {
public:
    int Next(int bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // Returns a value in [0, bound) taken from the upper bits of the state; bound must be
        // positive.
        return static_cast<int>((state_ >> 33) % static_cast<unsigned long long>(bound));
    }

private:
    unsigned long long state_ = 20260101;
};

template <size_t N>
const char* Pick(SeedRandom& random, const char* const (&list)[N]) {
    return list[random.Next(static_cast<int>(N))];
}

int CurrentYear(long long now) {
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_year + 1900;
}

Member MakeMember(SeedRandom& random, int uid, const std::vector<Province>& regions, int year) {
    Member m;
    m.uid = uid;
    // Odd uids get sex 1 (male) and even uids sex 0 (female); uid 10003 gives sex 1.
    m.sex = uid % 2;
    m.name = std::string(Pick(random, kSurnames)) +
             (m.sex ? Pick(random, kMaleNames) : Pick(random, kFemaleNames));
    char birthday[32];
    // Birth years are 20 to 45 before the current year, and days stop at 28, so every month gives
    // a valid date.
    std::snprintf(birthday, sizeof birthday, "%04d-%02d-%02d", year - 20 - random.Next(26),
                  1 + random.Next(12), 1 + random.Next(28));
    m.birthday = birthday;
    const Province& province = regions[random.Next(static_cast<int>(regions.size()))];
    const City& city = province.cities[random.Next(static_cast<int>(province.cities.size()))];
    m.provinceId = province.id;
    m.province = province.name;
    m.cityId = city.id;
    m.city = city.name;
    // Men get a height of 165 to 190 and a weight of 58 to 87; women get 152 to 175 and 44 to 63.
    m.height = m.sex ? 165 + random.Next(26) : 152 + random.Next(24);
    m.weight = m.sex ? 58 + random.Next(30) : 44 + random.Next(20);
    m.level = 1 + random.Next(6);
    m.email = "m" + std::to_string(uid) + "@veloria.com";
    char mobile[16];
    // uid 10003 gives "13900010003"; eight digits cover any uid of up to eight digits within the
    // 16-byte buffer.
    std::snprintf(mobile, sizeof mobile, "139%08d", uid);
    m.mobile = mobile;
    m.mobileVerified = random.Next(2) == 0;
    m.emailVerified = random.Next(3) != 0;
    m.passwordMd5 = Md5Hex(kMemberPassword);
    // About two in five generated members start online.
    m.online = random.Next(5) < 2;
    m.mood = Pick(random, kMoods);
    return m;
}

Member MakeDemoMember(const std::vector<Province>& regions, int year) {
    Member m;
    m.uid = DemoAccount::kUid;
    m.name = "林晓峰";
    m.sex = 1;
    m.birthday = std::to_string(year - 29) + "-06-18";
    // Takes the first province and its first city, so regions must be non-empty, which SeedMembers
    // checks before calling.
    const Province& province = regions.front();
    m.provinceId = province.id;
    m.province = province.name;
    m.cityId = province.cities.front().id;
    m.city = province.cities.front().name;
    m.height = 178;
    m.weight = 70;
    m.level = 5;
    m.email = DemoAccount::kEmail;
    m.mobile = DemoAccount::kMobile;
    m.mobileVerified = true;
    m.emailVerified = true;
    m.passwordMd5 = Md5Hex(DemoAccount::kPassword);
    m.online = true;
    m.mood = "欢迎来到Veloria网!";
    return m;
}

// Women write to the demo account (a man), so his lists and mail have something in them.
bool SeedDemoHistory(SiteDatabase& db, long long now) {
    const int demo = DemoAccount::kUid;
    bool ok = true;
    // The peer ids are even, so members generated with these ids have sex 0.
    for (int peer : {10002, 10004, 10006, 10008}) {
        ok = ok && db.SetChatListed(demo, peer, true);
    }
    for (int peer : {10010, 10012, 10014}) {
        ok = ok && db.AddToCart(demo, peer);
    }
    ok = ok && db.Block(demo, 10060);
    for (int visitor : {10016, 10018, 10020}) {
        // Visits are dated an hour before now; the notes below are two hours and ten minutes old.
        ok = ok && db.AddVisitor(demo, visitor, now - 3600);
    }
    // AddNote returns the new note's id, so a result above zero counts as success. Because ok &&
    // short-circuits, nothing more is written after a failure.
    ok = ok && db.AddNote(10002, demo, "你好,看了你的资料,很想认识你。", now - 7200) > 0;
    ok = ok && db.AddNote(10004, demo, "周末有空一起喝咖啡吗?", now - 600) > 0;
    ok = ok && db.SetCounter(demo, "winks", 2) && db.SetCounter(demo, "cart_events", 1) &&
         db.SetCounter(demo, "tasks", 3);
    return ok;
}

}  // namespace

bool SeedMembers(SiteDatabase& db, const std::vector<Province>& regions, long long now) {
    if (regions.empty()) {
        return false;
    }
    const int year = CurrentYear(now);
    bool ok = db.AddMember(MakeDemoMember(regions, year));
    SeedRandom random;
    // Stops at the first failed AddMember; uids follow the demo uid one by one.
    for (int i = 1; i <= kSeededMembers && ok; ++i) {
        ok = db.AddMember(MakeMember(random, DemoAccount::kUid + i, regions, year));
    }
    return ok && SeedDemoHistory(db, now);
}
