/*
 * Records every callback as one text line appended under a mutex. Tests can then compare
 * deliveries made on worker threads, in order, with an expected vector. Add wakes a condition
 * variable after each line; WaitFor and WaitForCount block on it for at most five seconds, and
 * Events returns a copy. SinkOf wraps the recorder in an ObserverSink for one interface, and that
 * sink is what readers and request starters are given.
 */
#pragma once
// One observer for every site-request interface: each call becomes a line of text, so a
// test compares what arrived, in order, with what it expects.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "web/ICountersObserver.h"
#include "web/RestAnswers.h"

class EventRecorder : public IChatListObserver,
                      public IUserInfoObserver,
                      public IUserPresenceObserver,
                      public IMyProfileObserver,
                      public ISearchUsersObserver,
                      public IGetCollectionListObserver,
                      public ISendBlogObserver,
                      public ISendEmailObserver,
                      public IRecvMessageObserver,
                      public ICountersObserver {
public:
    // Several interfaces write the same "end <code>" line, so a test sharing one recorder between
    // requests tells them apart only by order or by the other lines.
    void OnChatListItem(const SiteUser* u) override { Add("user " + Describe(*u)); }
    void OnChatListFinished(int code) override { Add("end " + std::to_string(code)); }
    void OnUserInfo(int code, const SiteUser* u) override {
        // A null user is written as "null", so a failure that carries no user still leaves a line
        // to compare.
        Add("info " + std::to_string(code) + (u ? " " + Describe(*u) : " null"));
    }
    void OnPresenceCheckBegin() override { Add("begin"); }
    void OnUserOnline(const std::string& uid) override { Add("online " + uid); }
    void OnPresenceCheckFinished(int code) override { Add("end " + std::to_string(code)); }
    void OnMyProfile(int code, const MyProfile* p) override {
        // The profile, like the user at the line above, is described only when the pointer is
        // non-null.
        Add("profile " + std::to_string(code) + (p ? " " + Describe(*p) : " null"));
    }
    void OnSearchUser(const std::string& uid) override { Add("found " + uid); }
    void OnSearchFinished(int code) override { Add("end " + std::to_string(code)); }
    void OnCollectionItem(const std::string& uid) override { Add("cart " + uid); }
    void OnCollectionFinished(int code) override { Add("end " + std::to_string(code)); }
    void OnBlogSent(int code) override { Add("blog " + std::to_string(code)); }
    void OnEmailSent(int code) override { Add("sent " + std::to_string(code)); }
    void OnRecvMessage(const std::string& sender, const std::string& body, int64_t sent,
                       int64_t noteId) override {
        Add("mail " + sender + " " + body + " " + std::to_string(sent) + " " +
            std::to_string(noteId));
    }
    void OnRecvFinished(int code) override { Add("end " + std::to_string(code)); }
    void OnCountersChanged() override { Add("counters"); }

    // The copy is taken under the lock, so a caller can compare it while deliveries continue.
    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Waits until a line equal to or starting with prefix arrived; false after five seconds.
    bool WaitFor(const std::string& prefix) {
        std::unique_lock lock(mutex_);
        // The predicate scans all lines recorded so far, not only new ones, so an earlier matching
        // line makes this return at once. rfind(prefix, 0) == 0 is a starts-with test, and
        // wait_for returns the predicate's value when the five seconds run out.
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
            for (const auto& e : events_) {
                if (e.rfind(prefix, 0) == 0) {
                    return true;
                }
            }
            return false;
        });
    }

    // Waits until count lines arrived; false after five seconds.
    bool WaitForCount(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5),
                                 [&] { return events_.size() >= count; });
    }

    // Fields are joined with "|", with sex and isOnline written as numbers; empty strings leave
    // adjacent bars, e.g. a user with only uid 12 reads "12||0||||0".
    static std::string Describe(const SiteUser& u) {
        return u.uid + "|" + u.name + "|" + std::to_string(u.sex) + "|" + u.birthday + "|" +
               u.province + "|" + u.city + "|" + std::to_string(u.isOnline);
    }
    static std::string Describe(const MyProfile& p) {
        // The last three flags are joined with no separator: "001" means hasMobile 0,
        // emailVerified 0 and filled 1.
        return p.uid + "|" + p.name + "|" + std::to_string(p.sex) + "|" + p.birthday + "|" +
               p.email + "|" + std::to_string(p.height) + "|" + std::to_string(p.weight) + "|" +
               std::to_string(p.hasMobile) + std::to_string(p.emailVerified) +
               std::to_string(p.filled);
    }

private:
    // The line is moved in under the lock, and waiters are notified after the lock is released so
    // they do not wake only to block on it again.
    void Add(std::string event) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }

    // Mutable so the const Events can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// Sinks over one recorder, for the readers and the starters.
template <class Observer>
ObserverSinkPtr<Observer> SinkOf(EventRecorder& recorder) {
    // The sink is given the recorder's address, so the recorder has to stay alive while a request
    // may still deliver through that sink.
    return ObserverSink<Observer>::Make(&recorder);
}
