// Every REST answer reader on arbitrary text: no crash, no hang, exactly one end report
// for the readers that always end with one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/RestAnswers.h"

namespace {

// Implements every reader's observer interface at once. Each end report adds one to ends, and
// Touch reads the strings handed over, so the reported data is actually used.
struct CountingObserver : IChatListObserver,
                          IUserInfoObserver,
                          IUserPresenceObserver,
                          IMyProfileObserver,
                          ISearchUsersObserver,
                          IGetCollectionListObserver,
                          ISendBlogObserver,
                          IRecvMessageObserver {
    int ends = 0;
    void OnChatListItem(const SiteUser* u) override { Touch(u->uid + u->name); }
    void OnChatListFinished(int) override { ++ends; }
    // The user may be null here, so it is checked before its city is read.
    void OnUserInfo(int, const SiteUser* u) override { Touch(u ? u->city : ""); }
    void OnPresenceCheckBegin() override {}
    void OnUserOnline(const std::string& uid) override { Touch(uid); }
    void OnPresenceCheckFinished(int) override { ++ends; }
    // This single callback is both the answer and its end report, so it counts toward ends.
    void OnMyProfile(int, const MyProfile* p) override {
        Touch(p ? p->email : "");
        ++ends;
    }
    void OnSearchUser(const std::string& uid) override { Touch(uid); }
    void OnSearchFinished(int) override { ++ends; }
    void OnCollectionItem(const std::string& uid) override { Touch(uid); }
    void OnCollectionFinished(int) override { ++ends; }
    void OnBlogSent(int) override { ++ends; }
    void OnRecvMessage(const std::string& s, const std::string& b, int64_t, int64_t) override {
        Touch(s + b);
    }
    void OnRecvFinished(int) override { ++ends; }
    // Total length of every string seen. Nothing checks it.
    size_t bytes = 0;
    void Touch(const std::string& text) { bytes += text.size(); }
};

}  // namespace

// Feeds the same input to every reader in turn. ReadErrCodeAnswer takes no observer and only has
// to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    CountingObserver observer;
    // Each sink wraps the one observer for a single interface.
    ObserverSink<ISendBlogObserver> blog(&observer);
    ObserverSink<IChatListObserver> chat(&observer);
    ObserverSink<IUserInfoObserver> info(&observer);
    ObserverSink<ISearchUsersObserver> search(&observer);
    ObserverSink<IGetCollectionListObserver> collection(&observer);
    ObserverSink<IUserPresenceObserver> presence(&observer);
    ObserverSink<IMyProfileObserver> profile(&observer);
    ObserverSink<IRecvMessageObserver> mail(&observer);
    ReadErrCodeAnswer(answer);
    ReadSendBlogAnswer(answer, blog);
    ReadChatListAnswer(answer, chat);
    ReadUserInfoAnswer(answer, info);
    ReadSearchAnswer(answer, search);
    ReadCollectionAnswer(answer, collection);
    ReadPresenceAnswer(answer, presence);
    ReadMyProfileAnswer(answer, profile);
    ReadMailAnswer(answer, "123", mail);
    // Every reader but users.getInfo ends with exactly one report.
    if (observer.ends != 7) {
        // Any other count, such as a reader that reports twice or not at all, aborts, so the
        // fuzzer keeps the input as a crash. The seven reports are OnBlogSent, OnChatListFinished,
        // OnSearchFinished, OnCollectionFinished, OnPresenceCheckFinished, OnMyProfile and
        // OnRecvFinished.
        std::abort();
    }
    return 0;
}
