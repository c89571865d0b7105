/*
 * Keeps the member's own part of the contact panel in step with the site. OnLoginReady clears the
 * profile and starts the counters poll, the profile request (repeated by profileRequest_) and the
 * own picture. Answers come on worker threads and are posted to the GUI thread. Profile answers go
 * through sessionAnswers_, which NewSession renews. Blog, counters and picture answers go through
 * updates_, which it does not renew. The mood text follows a timed path: OnMoodFinished stamps the
 * end of editing, CommitMoodWhenDue sends the text after kMoodDelayMs, and ShowCounters holds back
 * the site's mood text for kMoodDisplayHoldMs after each send.
 */
#include "controllers/OwnProfileController.h"

#include <functional>

#include "common/Jid.h"
#include "common/TextConv.h"
#include "controllers/LoginFlow.h"
#include "controllers/windows/IMainWnd.h"
#include "settings/AppSettings.h"
#include "web/CAvatarManage.h"
#include "web/SiteCounters.h"

namespace {

std::string Ansi(const char* utf8) {
    return Utf8ToAnsi(utf8);
}

// A capped counter shows "5+" above 5: 7 gives "5+" and 5 gives "5", while an uncapped 7 gives
// "7".
std::string CounterText(int value, bool capped) {
    return capped && value > 5 ? std::string("5+") : std::to_string(value);
}

// Strips leading and trailing spaces, tabs and line breaks, and all-blank text gives empty.
// Example: "  hi \n" has first 2 and last 3, so substr(2, 2) gives "hi".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

OwnProfileController::OwnProfileController(const ContactPanelContext& context,
                                           IContactPanelView& view)
    : context_(context),
      view_(view),
      sessionAnswers_(*this, context.runOnGuiThread),
      updates_(*this, context.runOnGuiThread),
      avatarSink_(ObserverSink<IAvatarWnd>::Make(this)),
      profileRequest_([this] { RequestProfile(); },
                      std::bind_front(&IContactPanelView::RunLater, &view), context.tick) {}

// The avatar manager's sink is cleared and avatarSink_ cancelled before the members are destroyed.
OwnProfileController::~OwnProfileController() {
    context_.avatars->SetSink(nullptr);
    avatarSink_->Cancel();
}

void OwnProfileController::NewSession() {
    profileSink_.Renew();
    blogSink_.Renew();
    countersSink_.Renew();
    sessionAnswers_.Renew();
    profileRequest_.DropWaiting();
}

void OwnProfileController::ResetToLoggedOut() {
    context_.loginFlow->Reset(avatarSink_);
    view_.ShowMoodText(Ansi(kMoodPlaceholder));
    loggedIn_ = false;
}

void OwnProfileController::OnLoginReady() {
    const std::string& memberId = context_.settings->memberId;
    ownJid_ = MakeJid(memberId);
    view_.ShowMoodText(std::string());
    PollCounters();
    profile_ = MyProfile{};
    profileRequest_.Start();
    view_.ShowOwnAvatarFile(context_.settings->avatarFolder + memberId + ".jpg");
    context_.avatars->RequestAvatar(ownJid_);
    loggedIn_ = true;
    // A send left unanswered by an earlier login would otherwise block every later mood commit,
    // since CommitMood returns while moodSending_ is set.
    moodSending_ = false;
}

void OwnProfileController::OnLoginLost() {
    loggedIn_ = false;
    view_.ShowProfileLine(std::string());
    view_.ShowMoodText(std::string());
    moodPending_ = false;
}

// Example: "Ann(男,30)" gives nick "Ann", sex 男 and rest ",30)", so the line is "Ann(男,30)".
// Without "(", nick is the whole text. The sex is 女 whenever 男 is absent.
void OwnProfileController::OnOwnProfile(const std::string& nickname) {
    const std::string open = "(";
    const std::string nick = nickname.substr(0, nickname.find(open));
    const std::string sex =
        nickname.find(Ansi("男")) != std::string::npos ? Ansi("男") : Ansi("女");
    const size_t comma = nickname.find(',');
    // Without a "," the line ends with the sex in its parentheses.
    const std::string rest = comma != std::string::npos ? nickname.substr(comma) : ")";
    const std::string line = nick + open + sex + rest;
    view_.ShowProfileLine(line);
    if (context_.mainWnd != nullptr) {
        context_.mainWnd->UpdateTrayTip(context_.settings->memberId, line);
    }
}

void OwnProfileController::RequestProfile() {
    context_.site.myProfile(profileSink_.Get());
}

void OwnProfileController::PollCounters() {
    // Skipped while a mood commit is pending or the editor has focus.
    if (!moodPending_ && !view_.MoodEditorFocused()) {
        context_.site.startCounters(countersSink_.Get());
    }
}

void OwnProfileController::OnMyProfile(int code, const MyProfile* profile) {
    // The profile is copied here, so the posted task does not keep the caller's pointer. A failed
    // or null answer posts an empty optional.
    std::optional<MyProfile> copy;
    if (code == 0 && profile != nullptr) {
        copy = *profile;
    }
    sessionAnswers_.Post(&OwnProfileController::TakeProfile, copy);
}

void OwnProfileController::OnBlogSent(int) {
    updates_.Post(&OwnProfileController::BlogSent);
}

void OwnProfileController::OnCountersChanged() {
    updates_.Post(&OwnProfileController::ShowCounters);
}

void OwnProfileController::OnAvatarReady(const std::string& jid, int colourIndex) {
    updates_.Post(&OwnProfileController::ShowAvatar, jid, colourIndex);
}

void OwnProfileController::TakeProfile(const std::optional<MyProfile>& profile) {
    // Every answer reaches profileRequest_, including failures. On failure profile_ keeps its
    // earlier value and ownProfileChanged is not called.
    profileRequest_.OnAnswer(profile.has_value());
    if (!profile) {
        return;
    }
    profile_ = *profile;
    if (context_.ownProfileChanged) {
        context_.ownProfileChanged(profile_);
    }
}

void OwnProfileController::ShowCounters() {
    const SiteCounters counters = SiteCounters::Current();
    view_.ShowCounters(CounterText(counters.unreadMail, true), CounterText(counters.visitors, true),
                       CounterText(counters.tasks, false));
    // Example: a mood sent at tick 10000 keeps the site's mood text from the display until the
    // tick passes 40000. An empty site mood shows the placeholder.
    if (context_.tick() - moodChanged_ > kMoodDisplayHoldMs && !view_.MoodEditorFocused()) {
        view_.ShowMoodText(counters.moodText.empty() ? Ansi(kMoodPlaceholder) : counters.moodText);
    }
}

void OwnProfileController::ShowAvatar(const std::string& jid, int colourIndex) {
    // Only the own jid, while logged in and with a picture other than the default, changes the own
    // picture. Every jid's row is repainted.
    if (jid == ownJid_ && loggedIn_ && colourIndex != CAvatarManage::kDefaultPicture) {
        view_.ShowOwnAvatar(colourIndex);
    }
    view_.RepaintMember(jid);
}

void OwnProfileController::OnMoodFinished() {
    moodPending_ = true;
    moodFinished_ = context_.tick();
}

void OwnProfileController::CommitMoodWhenDue() {
    // Example: editing ends at tick 5000, so a call at 7001 commits and one at 6900 waits. The
    // pending flag clears even when CommitMood sends nothing.
    if (moodPending_ && context_.tick() - moodFinished_ > kMoodDelayMs) {
        CommitMood();
        moodPending_ = false;
    }
}

void OwnProfileController::CommitMood() {
    const std::string text = Trimmed(view_.MoodEditorText());
    // Nothing is sent for empty text, for the placeholder, while an earlier send is unanswered, or
    // for text equal to the site's current mood or to the last text sent.
    if (text.empty() || text == Ansi(kMoodPlaceholder) || moodSending_ ||
        text == SiteCounters::Current().moodText || text == lastSentMood_) {
        return;
    }
    moodSending_ = true;
    lastSentMood_ = text;
    context_.site.editProfile(text, blogSink_.Get());
    // Starts the display hold that ShowCounters checks.
    moodChanged_ = context_.tick();
}
