// The avatar cache against a loopback thumbnail host: one download per jid, the path
// rule, failures that keep the default picture, the full request list, resets, the
// notices to the panel and the pictures the windows draw.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "common/Hosts.h"
#include "common/Jid.h"
#include "platform/HostMap.h"
#include "tests/support/PollUntil.h"
#include "tests/support/ScopedUmask.h"
#include "web/CAvatarManage.h"
#include "web/SiteEnvironment.h"

namespace {

using namespace std::chrono_literals;

// A thumbnail host on loopback: answers "PIC:<path>" for every path but the ones of
// members it is told are missing, and counts the requests per path.
class ThumbHost {
public:
    // Every GET is counted under its path. A path containing "cut_image_<uid>_" for a missing uid
    // gets an empty 404, and any other path gets "PIC:" followed by the path. The map file then
    // sends THUMB_HOST's port 80 to this server.
    ThumbHost() {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            ++hits_[req.path];
            const bool missing = std::any_of(missing_.begin(), missing_.end(), [&](auto& uid) {
                return req.path.find("cut_image_" + uid + "_") != std::string::npos;
            });
            res.status = missing ? 404 : 200;
            res.set_content(missing ? "" : "PIC:" + req.path, "image/jpeg");
        });
        // Binding before the thread starts fixes the port that the map file must name.
        const int port = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        mapFile_ = "/tmp/lumora-avatar-test-" + std::to_string(getpid()) + ".map";
        std::FILE* file = std::fopen(mapFile_.c_str(), "w");
        std::fprintf(file, "%s:80 = 127.0.0.1:%d\n", THUMB_HOST, port);
        std::fclose(file);
        setenv("LUMORA_HOST_MAP", mapFile_.c_str(), 1);
        HostMap::Reload();
    }
    // Stops the server before dropping the map, then reloads so later tests see no mapping.
    ~ThumbHost() {
        server_.stop();
        thread_.join();
        unsetenv("LUMORA_HOST_MAP");
        HostMap::Reload();
        std::remove(mapFile_.c_str());
    }
    void SetMissing(std::string uid) {
        std::lock_guard lock(mutex_);
        missing_.insert(std::move(uid));
    }
    // Counts only requests for the path the cache should derive from the uid; reading an unseen
    // path inserts a zero count, which leaves TotalHits unchanged.
    int Hits(const std::string& uid) {
        std::lock_guard lock(mutex_);
        return hits_[AvatarThumbnailPath(uid)];
    }
    int TotalHits() {
        std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [path, count] : hits_) {
            total += count;
        }
        return total;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    std::string mapFile_;
    std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::set<std::string> missing_;
};

constexpr std::uint32_t kDefaultPixel = 0xFF102030;
constexpr std::uint32_t kGreenish = 0xFF64C832;  // (100, 200, 50): gray 170
constexpr std::uint32_t kBlack = 0xFF000000;

AvatarPicture OnePixel(std::uint32_t argb) {
    return {1, 1, {argb}};
}

// Reads a picture file as one pixel: greenish for the files of 10001, black for the
// rest. Keeps the files it was given.
class RecordingReader {
public:
    // Records every file path the cache asks it to read. It never fails, so the only failures in
    // these tests come from the host or from the path rule.
    CAvatarManage::PictureReader Reader() {
        return [this](const std::string& file) -> std::optional<AvatarPicture> {
            std::lock_guard lock(mutex_);
            files_.push_back(file);
            return OnePixel(file.find("10001") != std::string::npos ? kGreenish : kBlack);
        };
    }
    std::vector<std::string> Files() {
        std::lock_guard lock(mutex_);
        return files_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> files_;
};

class Announcements : public IAvatarWnd {
public:
    // The lock lets the test read Seen while notices may still be arriving.
    void OnAvatarReady(const std::string& jid, int colourIndex) override {
        std::lock_guard lock(mutex_);
        seen_.emplace_back(jid, colourIndex);
    }
    std::vector<std::pair<std::string, int>> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, int>> seen_;
};

// Polls the condition for up to five seconds and reports whether it came true.
bool WaitUntil(const std::function<bool()>& done) {
    return PollUntil(done, 5s);
}

class AvatarCacheTest : public testing::Test {
protected:
    // Points the environment's avatar folder at a per-process temp folder ending in a slash. Then
    // it installs the reader with its default picture, resets the cache and attaches the sink, in
    // that order.
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("lumora-avatars-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        SiteEnvironment environment = SiteEnvironment::Current();
        environment.avatarFolder = folder_.string() + "/";
        SiteEnvironment::Install(std::move(environment));
        cache_.SetPictureReader(reader_.Reader(), OnePixel(kDefaultPixel));
        cache_.ResetAvatarCache();
        cache_.SetSink(sink_);
    }
    // Cancels the sink before stopping the cache, and only then deletes the folder with whatever
    // the downloads wrote.
    void TearDown() override {
        sink_->Cancel();
        cache_.StopAvatarCache();
        std::filesystem::remove_all(folder_);
    }

    std::filesystem::path folder_;
    ThumbHost host_;
    RecordingReader reader_;
    Announcements wnd_;
    ObserverSinkPtr<IAvatarWnd> sink_ = ObserverSink<IAvatarWnd>::Make(&wnd_);
    // Built from a 10 ms duration and an empty download hook; the slow test below passes a hook in
    // that second place.
    CAvatarManage cache_{CAvatarManage::Options{10ms, {}}};
};

TEST(AvatarPathTest, FollowsThePathRule) {
    struct Case {
        std::string uid;
        std::string tail;  // after the prefix; empty: not requested
    };
    // For "1357" the rule appends "2" to get "13572", uses its last two characters "72" and last
    // four "3572" as folders, and names the file after the uid; "123" gives "1232", so "32" and
    // "1232".
    const std::vector<Case> cases = {
        {"1357", "72/3572/cut_image_1357_2.jpg=-=60_70_thumbnails.jpg"},
        {"123", "32/1232/cut_image_123_2.jpg=-=60_70_thumbnails.jpg"},
        {"12", ""},  // "122" is too short for the four-character part
        {"", ""},
        {"../etc", ""},  // only member ids name files
        {"12a4", ""},
    };
    for (const Case& c : cases) {
        const std::string path = AvatarThumbnailPath(c.uid);
        if (c.tail.empty()) {
            EXPECT_EQ(path, "") << c.uid;
        } else {
            EXPECT_EQ(path, std::string("/") + MFS_HOST + "/test/sld/" + c.tail) << c.uid;
        }
    }
}

TEST_F(AvatarCacheTest, SimultaneousRequestsForOneJidMakeOneEntryAndOneDownload) {
    std::vector<std::thread> threads;
    // Eight threads making fifty calls each send 400 requests for one jid, which must yield a
    // single entry and a single host hit.
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 50; ++n) {
                cache_.RequestAvatar(MakeJid("10001"));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(cache_.EntryCount(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return cache_.PendingCount() == 0; }));
    // Waits past the empty queue so that a late duplicate download would still be counted.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(host_.Hits("10001"), 1);

    EXPECT_EQ(*cache_.Picture(MakeJid("10001"), true), OnePixel(kGreenish));
    const auto seen = wnd_.Seen();
    ASSERT_EQ(seen.size(), 1u);
    // The first downloaded picture takes colour index 1; index 0 goes to the default, as the
    // failure test shows.
    EXPECT_EQ(seen[0], std::make_pair(MakeJid("10001"), 1));
    // The file holds what the host sent.
    std::FILE* file = std::fopen((folder_ / "10001.jpg").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char text[200] = {};
    std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    EXPECT_EQ(std::string(text), "PIC:" + AvatarThumbnailPath("10001"));
}

TEST_F(AvatarCacheTest, FailuresKeepTheDefaultAndAreNotRetriedBeforeTheNextReset) {
    // Three outcomes: 10002 gets a 404, "12" has no path and is never requested, and 10003
    // downloads a black picture that the mask turns into pixel 0.
    host_.SetMissing("10002");
    cache_.RequestAvatar(MakeJid("10002"));
    cache_.RequestAvatar(MakeJid("12"));  // too short for the path rule: marked done
    cache_.RequestAvatar(MakeJid("10003"));
    ASSERT_TRUE(WaitUntil([&] { return cache_.PendingCount() == 0; }));
    for (const char* uid : {"10002", "12"}) {
        EXPECT_TRUE(cache_.Known(MakeJid(uid))) << uid;
        EXPECT_EQ(*cache_.Picture(MakeJid(uid), true), OnePixel(kDefaultPixel)) << uid;
    }
    EXPECT_EQ(*cache_.Picture(MakeJid("10003"), true), OnePixel(0));
    EXPECT_EQ(host_.Hits("10002"), 1);
    // Two hits, one each for 10002 and 10003; "12" made none.
    EXPECT_EQ(host_.TotalHits(), 2);

    cache_.RequestAvatar(MakeJid("10002"));
    // The wait gives a retry time to reach the host, and none must arrive.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(host_.Hits("10002"), 1);

    // Announcing reports every entry, the failed ones with the default index.
    cache_.AnnounceAvatars();
    const auto seen = wnd_.Seen();
    ASSERT_GE(seen.size(), 3u);
    // Only the last three notices are compared, because the download already announced 10003
    // earlier. They come in request order, with the failed jids at index 0.
    const std::vector<std::pair<std::string, int>> announced(seen.end() - 3, seen.end());
    EXPECT_EQ(announced, (std::vector<std::pair<std::string, int>>{
                             {MakeJid("10002"), 0}, {MakeJid("12"), 0}, {MakeJid("10003"), 1}}));

    // After a reset the same member is fetched again.
    cache_.ResetAvatarCache();
    EXPECT_EQ(cache_.EntryCount(), 0u);
    cache_.RequestAvatar(MakeJid("10003"));
    // The reset forgot 10003, so the new request fetches it a second time.
    ASSERT_TRUE(WaitUntil([&] { return host_.Hits("10003") == 2; }));
}

TEST_F(AvatarCacheTest, AFullListRefusesNewJids) {
    // Stopped first, so the requests only fill the list and start no downloads.
    cache_.StopAvatarCache();  // no downloads: only the bookkeeping
    for (size_t i = 0; i < CAvatarManage::kMaxEntries; ++i) {
        // Ids counting up from 100000 give kMaxEntries distinct jids.
        cache_.RequestAvatar(MakeJid(std::to_string(100000 + i)));
    }
    EXPECT_EQ(cache_.EntryCount(), CAvatarManage::kMaxEntries);
    cache_.RequestAvatar(MakeJid("99"));
    EXPECT_EQ(cache_.EntryCount(), CAvatarManage::kMaxEntries);
    // The refused jid gets no entry at all, not even a failed one.
    EXPECT_FALSE(cache_.Known(MakeJid("99")));
}

TEST_F(AvatarCacheTest, APictureIsTheUsersAloneWhateverTheUmask) {
    // With umask 0 nothing is masked away, so the owner-only mode checked below must come from the
    // cache.
    const ScopedUmask permissive(0);
    cache_.RequestAvatar(MakeJid("10005"));
    ASSERT_TRUE(WaitUntil([&] { return cache_.PendingCount() == 0; }));
    ASSERT_EQ(reader_.Files().size(), 1u);
    EXPECT_EQ(
        std::filesystem::status(folder_ / "10005.jpg").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(AvatarCacheTest, AnOldFileThatCannotBeRemovedServesAsThePicture) {
    // A folder in the file's place cannot be removed with the file call.
    std::filesystem::create_directories(folder_ / "10004.jpg" / "inside");
    cache_.RequestAvatar(MakeJid("10004"));
    ASSERT_TRUE(WaitUntil([&] { return cache_.PendingCount() == 0; }));
    // The reader is still handed the old path, exactly once.
    EXPECT_EQ(reader_.Files(), std::vector<std::string>{(folder_ / "10004.jpg").string()});
}

TEST_F(AvatarCacheTest, StoppingDuringADownloadAddsNothingAndDoesNotWait) {
    std::atomic<bool> release{false};
    std::atomic<bool> entered{false};
    // The download hook spins until released, which keeps one download in progress while the test
    // resets the cache.
    CAvatarManage slow(
        CAvatarManage::Options{5ms, [&](const std::string& uid) -> std::optional<std::string> {
                                   entered = true;
                                   while (!release) {
                                       std::this_thread::sleep_for(1ms);
                                   }
                                   return uid;
                               }});
    RecordingReader reader;
    slow.SetPictureReader(reader.Reader(), OnePixel(kDefaultPixel));
    slow.ResetAvatarCache();
    slow.RequestAvatar(MakeJid("10005"));
    ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));
    const auto before = std::chrono::steady_clock::now();
    // The reset must return within 500 ms even though the hook is still blocked.
    slow.ResetAvatarCache();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    release = true;
    // Releasing lets the blocked download finish after the reset; the 50 ms give it time to try to
    // store its result.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(slow.ColourPicture(1), nullptr);  // only the default in the new lists
    EXPECT_EQ(slow.EntryCount(), 0u);
}

TEST_F(AvatarCacheTest, ADownloadedPictureReachesTheWindowsForItsMemberAlone) {
    const std::string member = MakeJid("10001");
    const std::string other = MakeJid("10006");
    // Even before any request the member has a picture: the default.
    ASSERT_NE(cache_.Picture(member, true), nullptr);
    EXPECT_EQ(*cache_.Picture(member, true), OnePixel(kDefaultPixel));  // before it arrives
    cache_.RequestAvatar(member);
    cache_.RequestAvatar(other);
    ASSERT_TRUE(WaitUntil([&] { return cache_.PendingCount() == 0; }));

    const auto seen = wnd_.Seen();
    ASSERT_EQ(seen.size(), 2u);
    // The index announced for the member must lead to the member's own colour picture, the very
    // same pointer.
    const int index = seen[0].second;
    EXPECT_EQ(seen[0].first, member);
    EXPECT_EQ(seen[1].first, other);
    EXPECT_EQ(cache_.ColourPicture(index), cache_.Picture(member, true));
    EXPECT_EQ(*cache_.Picture(member, true), OnePixel(kGreenish));
    // Without colour the picture is the gray of (100, 200, 50), 170 in each channel.
    EXPECT_EQ(*cache_.Picture(member, false), OnePixel(0xFFAAAAAA));
    EXPECT_EQ(*cache_.Picture(other, true), OnePixel(0));  // black is transparent
    EXPECT_TRUE(cache_.Known(member));
    // A member never asked for has the default picture, never grayed.
    EXPECT_FALSE(cache_.Known(MakeJid("10007")));
    EXPECT_EQ(*cache_.Picture(MakeJid("10007"), false), OnePixel(kDefaultPixel));

    // After stopping, no picture is handed out, not even the default.
    cache_.StopAvatarCache();
    EXPECT_EQ(cache_.Picture(member, true), nullptr);
}

}  // namespace
