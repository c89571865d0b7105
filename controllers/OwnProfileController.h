#pragma once
// The member's own part of the panel: the profile read from the site (asked for again
// after a pause when that fails), the profile line and the tray tip, the own picture, the
// site's counters with the mood text they carry, and the mood text the member edits, sent
// two to seven seconds after editing ends.
//
// Threads: the answers arrive on worker threads and are posted to the GUI thread, where
// everything else runs. A login or logout cancels the requests under way; the profile's
// answers already posted are dropped, the counters and the pictures still show.
#include <cstdint>
#include <optional>
#include <string>

#include "controllers/ContactPanelContext.h"
#include "controllers/GuiPost.h"
#include "controllers/RetriedRequest.h"
#include "controllers/SessionSink.h"
#include "controllers/windows/IContactPanelView.h"
#include "web/IAvatarWnd.h"

class OwnProfileController : public IMyProfileObserver,
                             public ISendBlogObserver,
                             public ICountersObserver,
                             public IAvatarWnd {
public:
    static constexpr std::uint64_t kMoodDelayMs = 2000;
    static constexpr std::uint64_t kMoodDisplayHoldMs = 30000;
    // What the mood display shows without a mood text (UTF-8); never sent.
    static constexpr const char* kMoodPlaceholder = "编辑我的心情";

    OwnProfileController(const ContactPanelContext& context, IContactPanelView& view);
    ~OwnProfileController() override;
    OwnProfileController(const OwnProfileController&) = delete;
    OwnProfileController& operator=(const OwnProfileController&) = delete;

    void NewSession();
    void ResetToLoggedOut();
    void OnLoginReady();
    void OnLoginLost();

    // The session's nickname text: the profile line and the tray tip.
    void OnOwnProfile(const std::string& nickname);
    // The counters poll, unless the member is editing the mood text.
    void PollCounters();
    // The member ended editing the mood text.
    void OnMoodFinished();
    // The mood text goes to the site once the pause after editing is over.
    void CommitMoodWhenDue();

    const MyProfile& Profile() const { return profile_; }

    // The answers, on worker threads.
    void OnMyProfile(int code, const MyProfile* profile) override;
    void OnBlogSent(int code) override;
    void OnCountersChanged() override;
    void OnAvatarReady(const std::string& jid, int colourIndex) override;

private:
    void RequestProfile();
    // Empty when the request failed.
    void TakeProfile(const std::optional<MyProfile>& profile);
    void ShowCounters();
    void ShowAvatar(const std::string& jid, int colourIndex);
    void CommitMood();
    void BlogSent() { moodSending_ = false; }

    const ContactPanelContext& context_;
    IContactPanelView& view_;
    bool loggedIn_ = false;
    std::string ownJid_;
    MyProfile profile_;
    bool moodPending_ = false;
    std::uint64_t moodFinished_ = 0;
    bool moodSending_ = false;
    std::uint64_t moodChanged_ = 0;
    std::string lastSentMood_;

    // The profile's answers belong to one login; the others do not.
    GuiPost<OwnProfileController> sessionAnswers_;
    GuiPost<OwnProfileController> updates_;
    SessionSink<IMyProfileObserver> profileSink_{this};
    SessionSink<ISendBlogObserver> blogSink_{this};
    SessionSink<ICountersObserver> countersSink_{this};
    ObserverSinkPtr<IAvatarWnd> avatarSink_;
    RetriedRequest profileRequest_;
};
